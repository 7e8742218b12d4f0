/*
** modeller/modelfile/schema_fichier_int.h  --  private to schema_fichier*.cpp and fichier_depot*.cpp
**
** The progress of a copy through a model file: the repository's indicator
** under the command's title (list 21030), each step's name in a nested
** bracket, fed through a wait object by the copy engine's phases and by the
** image's save or load.  A Cancel there raises 2818 at the next step.
*/
#pragma once

#include "modeller/modelfile/schema_fichier.h"

#include "platform/base/gui/attente.h"

#include <memory>

namespace sfic {

class progression {
public:
    /* `titre`: the entry of list 21030 that names the command. */
    explicit progression(uint32_t titre);
    ~progression();
    wait_rec* attente() { return &attente_; }
    /* The step under way (an entry of list 21030: "Selection", "Load" ...)
    ** in place of the previous one. */
    void etape(uint32_t entree);
    /* 1 once the user asked to cancel. */
    uint32_t annule() const;
    progression(const progression&) = delete;
    progression& operator=(const progression&) = delete;

private:
    wait_rec attente_{};
    std::unique_ptr<bd_progress_garde> garde_;
    std::unique_ptr<bd_progress_garde> etape_;
};

/* The boolean value of an attribute: 1, 0, or -1 when null. */
int lire_booleen(bd_base* base, const ii* occ, const meta_attr* a);

}  // namespace sfic
