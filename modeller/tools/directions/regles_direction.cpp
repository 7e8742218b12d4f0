/*
** modeller/tools/directions/regles_direction.cpp  --  the rule table, the direction key and the decision list
**
** A direction's key says, in six characters, the connectivities of the
** parent end and of the child end, which end the direction is, and whether
** the child end takes part in no key, the primary key or only other keys.
** The decision list (string list 21151) gives for a key the codes allowed
** per operation, the first of each group being the default.  Typical load:
** three markings per direction, a few hundred directions a run; the list is
** read from the resources once, since they never change while qor runs,
** and a run keeps its key program for all its directions.
**
** Interface (regles_direction.h):  regles_table_init, direction_cle_construire,
**     regles_autorisees_marquer, regle_indice_trouver, regle_valide
** Interface (regles_direction_int.h):  connectivite_car, texte_lire
** Calls:      repository/api (occurrences, query programs), modeller/shell (texts),
**             modeller/behaviour (cached lookups), modeller/tools/integrity (dint_valider)
*/
#include "modeller/tools/directions/regles_direction.h"
#include "modeller/tools/directions/regles_direction_int.h"

#include "modeller/behaviour/comportement.h"
#include "modeller/shell/shell.h"
#include "modeller/shell/textes_meta.h"
#include "modeller/tools/integrity/integrite.h"

#include "platform/base/mm.h"
#include "platform/base/sys_str.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

/* A decision row is read into 241 characters, a token into 12. */
constexpr size_t LIGNE_MAX = 240;
constexpr size_t JETON_MAX = 11;

cpt::ref_attr D_ENFANT{"direction", "est_enfant"}, D_MIN{"direction", "conn_min"}, D_MAX{"direction", "conn_max"},
    D_OPPOSEE{"direction", "le_direction_src"}, D_LIENS{"direction", "les_comb_dir"};
cpt::ref_attr L_CLE{"comb_dir", "le_combinaison"};
cpt::ref_attr K_GENRE{"combinaison", "categorie"}, K_NUMERO{"combinaison", "no_cle"};

uintptr_t op(const void* p) { return reinterpret_cast<uintptr_t>(p); }

/* The rows of the decision list, read once. */
const std::vector<std::string>& decisions()
{
    static const std::vector<std::string> lignes = [] {
        std::vector<std::string> v;
        uint32_t nb = sys_get_str_nb2(qor_ctx(), nullptr, LISTE_REGLES_DECISIONS);
        for (uint32_t i = 0; i < nb; ++i) v.push_back(shell::liste(LISTE_REGLES_DECISIONS, i).substr(0, LIGNE_MAX));
        return v;
    }();
    return lignes;
}

/* (direction) -> the `no_cle` of each primary or alternate key that the
** direction's foreign-key columns belong to, compiled into `*prog` when
** it is empty or was compiled under another meta-model. */
void prog_cles_direction(bd_programme** prog)
{
    contexte_module* c = qor_ctx();
    if (*prog && !bd_prog_invalide(c, *prog)) return;
    *prog = nullptr;
    bd_valeur zero = cpt::nul(K_GENRE());
    zero.flags = 0;
    bd_ouvrir(c, prog);
    bd_global(c, BD_OP_JOIN, bd_arg(0), op(D_LIENS()), bd_tmp(0));
    bd_global(c, BD_OP_JOIN, bd_tmp(0), op(L_CLE()), bd_tmp(1));
    bd_global(c, BD_OP_CONSULTER, bd_tmp(1), op(K_GENRE()), bd_tmp(2));
    bd_global(c, BD_OP_EQ, bd_tmp(2), bd_constant(c, &zero));
    bd_global(c, BD_OP_CONTINUE);
    bd_global(c, BD_OP_CONSULTER, bd_tmp(1), op(K_NUMERO()), bd_arg(1));
    bd_fermer(c);
}

/* A program compiled for one call, freed on both paths. */
struct prog_local {
    bd_programme* p = nullptr;
    ~prog_local()
    {
        if (p) bd_libere(qor_ctx(), p);
    }
};

/* '0' no key, '1' the primary key, '2' only alternate keys. */
char cles_car(bd_base* base, const ii& enfant, bd_programme** prog)
{
    prog_cles_direction(prog);
    bd_valeur numero{};
    bd_run_garde run(bd_exec(base, *prog, &enfant, &numero));
    char c = '0';
    while (bd_suivant(run.get())) {
        if (numero.flags & BD_VAL_NUL) {
            c = '2';
            continue;
        }
        uint32_t n = 0;
        size_t longueur = numero.type ? numero.type->longueur : sizeof n;
        std::memcpy(&n, bd_val(&numero), std::min(sizeof n, longueur));
        if (n == 0) return '1';
        c = '2';
    }
    return c;
}

/* The minimum and maximum characters of a direction, at cle[0] and cle[1]. */
void connectivites_ecrire(char* cle, bd_base* base, const ii& d)
{
    std::string t;
    bool present = texte_lire(base, d, D_MIN(), &t);
    cle[0] = connectivite_car(dint_valider(present ? t.c_str() : nullptr, DINT_MIN));
    present = texte_lire(base, d, D_MAX(), &t);
    cle[1] = connectivite_car(dint_valider(present ? t.c_str() : nullptr, DINT_MAX));
}

}  // namespace

char connectivite_car(int32_t n)
{
    if (n < 0) return '?';
    if (n == 0) return '0';
    return n == 1 ? '1' : 'N';
}

bool texte_lire(bd_base* base, const ii& occ, const meta_attr* a, std::string* texte)
{
    bd_valeur v{};
    bdut_consulter(base, &occ, a, &v);
    texte->clear();
    bool present = !(v.flags & BD_VAL_NUL);
    if (present) {
        hmem h = 0;
        std::memcpy(&h, bd_val(&v), sizeof h);
        if (h) *texte = static_cast<const char*>(mm_ptr(base->ctx, h));
    }
    bd_mem_incr_decr(base->ctx, &v, 0);
    return present;
}

void regles_table_init(regle_table* t)
{
    for (uint32_t i = 0; i < REGLES_NB; ++i) {
        std::string code = shell::liste(LISTE_REGLES_CODES, i + 2);
        std::memset(t->entrees[i].code, 0, REGLE_CODE_TAILLE);
        std::strncpy(t->entrees[i].code, code.c_str(), REGLE_CODE_TAILLE - 1);
        t->entrees[i].etat = REGLE_INTERDITE;
    }
}

void direction_cle_construire(char cle[DIRECTION_CLE_TAILLE], bd_base* base, const ii* direction,
                              bd_programme** prog)
{
    std::memset(cle, 0, DIRECTION_CLE_TAILLE);
    bool enfant = cpt::lire_entier(base, direction, D_ENFANT()) != 0;
    cle[4] = enfant ? 'E' : 'P';
    connectivites_ecrire(cle + (enfant ? 2 : 0), base, *direction);
    ii opposee{};
    bool a_opposee = cpt::lien(base, direction, D_OPPOSEE(), &opposee);
    bool opposee_enfant = a_opposee && cpt::lire_entier(base, &opposee, D_ENFANT()) != 0;
    /* Two children or two parents: the key stays cut and matches no row. */
    if (opposee_enfant == enfant) return;
    connectivites_ecrire(cle + (opposee_enfant ? 2 : 0), base, opposee);
    prog_local local;
    cle[5] = cles_car(base, enfant ? *direction : opposee, prog ? prog : &local.p);
}

void regles_autorisees_marquer(regle_table* t, const char* cle, int operation)
{
    for (regle_table::entree& e : t->entrees) e.etat = REGLE_INTERDITE;
    if (!cle || std::strlen(cle) < DIRECTION_CLE_TAILLE - 1) return;
    const std::vector<std::string>& lignes = decisions();
    const std::string* ligne = nullptr;
    for (size_t i = lignes.size(); i-- > 0;)
        if (lignes[i].compare(0, DIRECTION_CLE_TAILLE - 1, cle, DIRECTION_CLE_TAILLE - 1) == 0) {
            ligne = &lignes[i];
            break;
        }
    if (!ligne || ligne->size() <= DIRECTION_CLE_TAILLE) return;
    size_t p = DIRECTION_CLE_TAILLE;
    for (int saut = 0; saut < operation; ++saut) {
        p = ligne->find('/', p);
        if (p == std::string::npos) return;
        ++p;
    }
    bool defaut_pose = false;
    for (;;) {
        size_t fin = ligne->find_first_of(",/", p);
        std::string jeton = ligne->substr(p, fin == std::string::npos ? std::string::npos : fin - p).substr(0, JETON_MAX);
        if (!jeton.empty())
            for (regle_table::entree& e : t->entrees)
                if (std::strncmp(e.code, jeton.c_str(), jeton.size()) == 0) {
                    if (e.etat != REGLE_DEFAUT) e.etat = defaut_pose ? REGLE_PERMISE : REGLE_DEFAUT;
                    defaut_pose = true;
                    break;
                }
        if (fin == std::string::npos || (*ligne)[fin] == '/') return;
        p = fin + 1;
    }
}

int regle_indice_trouver(const regle_table* t, const char* code, uint32_t* indice)
{
    if (!code) return 0;
    for (uint32_t i = 0; i < REGLES_NB; ++i)
        if (std::strcmp(t->entrees[i].code, code) == 0) {
            if (indice) *indice = i;
            return 1;
        }
    return 0;
}

int regle_valide(const regle_table* t, const char* valeur)
{
    uint32_t i = 0;
    return regle_indice_trouver(t, valeur, &i) && t->entrees[i].etat != REGLE_INTERDITE ? 1 : 0;
}
