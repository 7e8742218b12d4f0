/*
** platform/base/erreur.h  --  failures as integer codes, carried by one exception
**
** A raise throws `erreur_qor` with the code and two message arguments; a
** guarded block is a try/catch whose body holds an `erreur_cadre`, so that the
** error state always knows the innermost open frame and the frame is popped
** (on both paths) before the owner's policy runs in the catch.  Resources are
** held by RAII objects, so release runs in reverse order on both paths.
**
** A long operation that a caller brackets with a begin and an end call (not
** an RAII object) pushes an escape (err_echappement_pousser): when an error
** unwinds the frame that was innermost at the begin, the escape runs, so that
** no bracket outlives the error that left it.
**
** Interface:  erreur_qor, raise_erreur_avec_msg, erreur_cadre, on_error_pop,
**             erreur_code_courant, erreur_rapporter, err_display_msg,
**             err_print, err_flush, err_set_sortie, err_echappement_pousser,
**             err_echappement_retirer, err_register_abort, err_unregister_abort,
**             err_exec_abort, bombe, ERR_* codes
*/
#pragma once

#include "platform/base/vqbs.h"

#include <cstdarg>
#include <exception>
#include <functional>
#include <source_location>
#include <string>

/* Codes the base library itself raises or gives a meaning to. */
enum : int32_t {
    ERR_PRECONDITION = 256,   /* a caller broke a precondition */
    ERR_HANDLE = 1025,        /* a memory handle that is not live (freed, never given) */
    ERR_MEMOIRE = 1027,       /* out of memory */
    ERR_FICHIER = 1280,       /* a file operation failed (see errno in the message) */
    ERR_FICHIER_ECRIRE = 1281,/* a write or flush failed or was short */
    ERR_FICHIER_LIRE = 1282,  /* a read failed or the file ended early */
    ERR_RESSOURCE = 1283,     /* a resource is missing or damaged (the reason in the message) */
    ERR_LIBRAIRIE = 1290,     /* a library could not be loaded (its name in the message) */
    ERR_FENETRES = 2248,      /* too many windows */
    ERR_ANNULE = 2818,        /* the user cancelled: never shown */
};

class erreur_qor : public std::exception {
public:
    erreur_qor(int32_t code, std::string a, std::string b, std::source_location ou);
    const char* what() const noexcept override { return texte_.c_str(); }

    int32_t code;
    std::string a, b;          /* message arguments (%0 and %1 of the code's text) */
    std::source_location ou;   /* where it was raised, for traces */

private:
    std::string texte_;
};

/* Raises `code` to the innermost frame.  Never returns; where no frame is open
** the exception still travels to the outermost level, which reports it. */
[[noreturn]] void raise_erreur_avec_msg(contexte_module* ctx, int32_t code, const char* a = nullptr,
                                        const char* b = nullptr,
                                        std::source_location ou = std::source_location::current());

/* A guarded block's frame.  Construct it first thing inside the `try`: it
** pushes itself on the error state and remembers the saved word; its
** destructor pops it (on_error_pop) before any `catch` runs. */
struct erreur_cadre {
    explicit erreur_cadre(contexte_module* ctx);
    ~erreur_cadre();
    erreur_cadre(const erreur_cadre&) = delete;
    erreur_cadre& operator=(const erreur_cadre&) = delete;

    /* Puts the saved word back: an owner that handled a code and goes on. */
    void remettre() const;

    contexte_module* ctx;
    erreur_cadre* precedent;
    int32_t flag_precedent;
    uint32_t saved;
    bool ouvert;
    int exceptions;            /* errors already unwinding when the frame was pushed */
};

/* Pops `cadre` if it is still open (the destructor does it too). */
void on_error_pop(contexte_module* ctx, erreur_cadre* cadre);

/* Depth of open frames; 0 at the outermost level. */
int erreur_profondeur(contexte_module* ctx);

/* Code of the last raise (the error state's code word). */
int32_t erreur_code_courant(contexte_module* ctx);

/* Reports a code to the user through the installed reporter (an alert in the
** GUI, a line on stderr otherwise).  Code 2818 is never shown. */
void erreur_rapporter(contexte_module* ctx, int32_t code, const char* a = nullptr, const char* b = nullptr);
using erreur_rapporteur = std::function<void(contexte_module*, int32_t, const char*, const char*)>;
void erreur_set_rapporteur(erreur_rapporteur r);

/* Shows the base library's message for the current code, with the message
** arguments of its raise; nonzero when it did. */
int err_display_msg(contexte_module* ctx);

/* An escape: `fn(ctx, arg)` runs if an error unwinds the frame that is
** innermost now, before the error travels on; it must not raise.  Answers a
** handle for err_echappement_retirer, which the bracket's normal end calls
** (an unknown or 0 handle is ignored).  With no frame open nothing unwinds. */
using err_echappement_fn = void (*)(contexte_module* ctx, void* arg);
uint32_t err_echappement_pousser(contexte_module* ctx, err_echappement_fn fn, void* arg);
void err_echappement_retirer(contexte_module* ctx, uint32_t echappement);

/* Hooks of a fatal end: err_exec_abort runs each registered hook once, the
** last registered first (a hook that raises is passed over), so that a
** library can put back what must not stay half-done (an open transaction
** of a shared database).  Registering a hook twice keeps one. */
using err_abort_fn = void (*)(contexte_module* ctx);
void err_register_abort(contexte_module* ctx, err_abort_fn fn);
void err_unregister_abort(contexte_module* ctx, err_abort_fn fn);
void err_exec_abort(contexte_module* ctx);

/* An internal error that no caller can mend (a meta-model the program does
** not match): the text goes to the trace output and to the user, the abort
** hooks run, and the program stops. */
[[noreturn]] void bombe(contexte_module* ctx, const char* texte);

/* The trace output ("Error %d in DB_%s\n", engine dumps).  Goes to stderr
** unless a sink is installed (tests capture it). */
void err_print(contexte_module* ctx, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void err_vprint(contexte_module* ctx, const char* fmt, va_list ap);
void err_flush(contexte_module* ctx);
using err_sortie = std::function<void(const char*)>;
void err_set_sortie(err_sortie s);

/* Calls `f` when the scope ends, on both paths. */
template <class F>
class a_la_sortie {
public:
    explicit a_la_sortie(F f) : f_(std::move(f)) {}
    ~a_la_sortie() { if (actif_) f_(); }
    void annuler() { actif_ = false; }
    a_la_sortie(const a_la_sortie&) = delete;
    a_la_sortie& operator=(const a_la_sortie&) = delete;
private:
    F f_;
    bool actif_ = true;
};
