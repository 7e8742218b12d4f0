/*
** platform/winsvc/journal.cpp  --  events to syslog under their source's name
**
** Reverse engineering reports its start and its end: two events a run.  The
** source is opened, used and closed at once, as the other platform's event
** source is registered, reported to and let go.
*/
#include "platform/winsvc/journal.h"

#include <syslog.h>

namespace {

journal_sortie& sortie()
{
    static journal_sortie s;
    return s;
}

int priorite(uint16_t type)
{
    switch (type) {
    case JOURNAL_ERREUR: return LOG_ERR;
    case JOURNAL_AVERTISSEMENT: return LOG_WARNING;
    default: return LOG_INFO;
    }
}

} // namespace

void journal_set_sortie(journal_sortie s)
{
    sortie() = std::move(s);
}

void journal_signaler(const char* source, uint16_t type, uint16_t categorie, uint32_t evenement,
                      const char* const* textes, int nb)
{
    std::string nom = source && *source ? source : "qor";
    std::string message = "event " + std::to_string(evenement) + ", category " + std::to_string(categorie);
    for (int i = 0; i < nb; ++i) message += std::string(i ? "; " : ": ") + (textes[i] ? textes[i] : "");
    if (sortie()) {
        sortie()(nom.c_str(), priorite(type), message);
        return;
    }
    openlog(nom.c_str(), LOG_PID, LOG_USER);
    syslog(priorite(type), "%s", message.c_str());
    closelog();
}
