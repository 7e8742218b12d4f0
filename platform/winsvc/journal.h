/*
** platform/winsvc/journal.h  --  the event log, over syslog(3)
**
** An event goes to syslog under its source name as the identifier
** ("QOR-REVERSE-BEGIN", "QOR-REVERSE-END"), so that an administrator finds
** it with `journalctl -t QOR-REVERSE-BEGIN`.  Tests replace the output.
**
** Interface:  journal_signaler, journal_set_sortie
*/
#pragma once

#include <cstdint>
#include <functional>
#include <string>

/* Event types, numbered as the other platform numbers them. */
enum : uint16_t { JOURNAL_ERREUR = 1, JOURNAL_AVERTISSEMENT = 2, JOURNAL_INFORMATION = 4 };

/* Reports one event: the source is registered, reported to and let go at
** once.  `textes` (nb of them, may be 0) are appended to the message. */
void journal_signaler(const char* source, uint16_t type, uint16_t categorie, uint32_t evenement,
                      const char* const* textes = nullptr, int nb = 0);

/* Replaces syslog (tests): receives the source, the syslog priority and the
** message.  Null puts syslog back. */
using journal_sortie = std::function<void(const char* source, int priorite, const std::string& message)>;
void journal_set_sortie(journal_sortie sortie);
