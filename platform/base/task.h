/*
** platform/base/task.h  --  cooperative tasks: periodic and polled work on the one thread
**
** There are no threads.  A task is a procedure called with numbered events:
**   TASK_DECLARER (0)   once, first: the procedure sets its record's mode,
**                       period and size words (a size above the base record
**                       makes the library grow the record, zeroed, so that a
**                       procedure can keep its own fields after the base ones);
**   TASK_DEMARRER (1)   once, with the three arguments given to task_start;
**   TASK_EXECUTER (3)   each time the task is run (see the modes below);
**   TASK_ARRETER  (2)   once, from task_stop; the record is freed after it.
** A pass is task_next (working code that lets the tasks breathe in a long
** loop) or task_executer_dues (the message loop, each turn).
** Mode word, set by the procedure at TASK_DECLARER:
**   TASK_MODE_REPOS (bit 0)     idle only: the task runs from the message
**                               loop's pass (task_executer_dues) when no other
**                               pass is under way, never from task_next nor from
**                               a pass nested in a task's run.  For work that
**                               would disturb working code in progress, such as
**                               closing what transactions are left open.
**   TASK_MODE_CHAQUE_PASSE (bit 1)  says the task runs at every pass; a task
**                               without bits 0 and 2 does so anyway.
**   TASK_MODE_PERIODIQUE (bit 2)  the task runs when `periode` ms have passed
**                               since its start or its last run (with bit 0: at
**                               the first idle pass after that).
**   TASK_MODE_PROPRE (bit 31)   the procedure set its mode itself; the
**                               scheduler reads nothing else from it.
** Other bits are the procedure's own.
**
** A task never runs inside itself: a pass started from within a task's own
** run skips it.  A task may stop itself or start others while it runs.  A
** raise from a procedure travels to the caller of the pass, as any raise
** does; the scheduler stays consistent.
**
** Interface:  task_start, task_stop, task_next, task_executer_dues,
**             task_delai_prochaine, task_get, task_nb
*/
#pragma once

#include "platform/base/vqbs.h"

#include <cstdint>

enum : int32_t { TASK_DECLARER = 0, TASK_DEMARRER = 1, TASK_ARRETER = 2, TASK_EXECUTER = 3 };
enum : uint32_t {
    TASK_MODE_REPOS = 0x1,
    TASK_MODE_CHAQUE_PASSE = 0x2,
    TASK_MODE_PERIODIQUE = 0x4,
    TASK_MODE_PROPRE = 0x80000000,
};

struct task_rec;
/* args: the three arguments of task_start for TASK_DEMARRER, else null. */
using task_proc = intptr_t (*)(task_rec* tache, int32_t evenement, const intptr_t* args);

/* The base record every task has; a procedure's own fields may follow it. */
struct task_rec {
    uint32_t id;             /* the handle task_start answered */
    uint32_t mode;           /* TASK_MODE_* and the procedure's own bits */
    uint32_t taille;         /* size of the whole record in bytes */
    uint32_t periode;        /* ms between runs of a periodic task */
    contexte_module* ctx;    /* the context given to task_start */
    task_proc proc;
    intptr_t donnee;         /* free for the procedure */
};

/* Starts a task: TASK_DECLARER, then TASK_DEMARRER with a1..a3.  Answers its
** handle (never 0). */
uint32_t task_start(contexte_module* ctx, task_proc proc, intptr_t a1 = 0, intptr_t a2 = 0, intptr_t a3 = 0);

/* Delivers TASK_ARRETER and forgets the task.  0 or an unknown handle is
** ignored (a task that stopped itself). */
void task_stop(contexte_module* ctx, uint32_t tache);

/* One pass of working code: runs every task that is due, except idle-only
** ones.  Answers how many ran. */
int task_next(contexte_module* ctx);
/* The message loop's pass: as task_next, and the idle-only tasks too unless
** it is nested in another pass (a task's run that pumps the loop). */
int task_executer_dues(contexte_module* ctx);

/* Milliseconds until the next periodic task is due: 0 when a task runs at
** every pass or one is overdue, UINT32_MAX when there is no task.  An
** idle-only task that is not periodic does not count: it runs at whatever
** pass the loop makes next.  The message loop sleeps at most this long. */
uint32_t task_delai_prochaine(contexte_module* ctx);

/* The record of a running task, or null. */
task_rec* task_get(uint32_t tache);
/* Running tasks (tests). */
size_t task_nb();
