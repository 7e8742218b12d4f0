/*
** repository/api/rev_int.h  --  private to the reverse engine (rev_exec*.cpp)
**
** The run state: the block, the project the run works in, two rows (the
** current one and the one read ahead while merging), the row sources, and
** the cursor over the current record's fields, which key lookups move too.
*/
#pragma once

#include "repository/api/bd.h"
#include "repository/api/rev_ligne_int.h"
#include "repository/api/rev_source_fichier.h"
#include "repository/api/rev_source_sql.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

/* What one find by key answered, and the count of members under its owner then. */
struct rev_trouvee {
    db_objet occ = 0;
    uint32_t nb = 0;
};

/* Texts hashed as the library hashes them, and looked up by that hash
** whatever the table's size: the library's own text hash makes a table of
** up to twenty keys compare the key asked with each, one node after another,
** where a table's columns come some fifteen at a time. */
struct rev_hachage_texte {
    /* Not noexcept: the table then keeps each key's hash, and never hashes a stored key again. */
    size_t operator()(const std::string& t) const { return std::hash<std::string_view>()(t); }
};

/* The members of one owner's key collection that this run has put there
** alone since it found the collection empty (rev_cle.cpp), by their key's
** text with ASCII letters in capitals. */
struct rev_membres {
    bool actif = false;    /* a record is kept; false once dropped */
    db_objet coll = 0;     /* the collection, once it exists */
    db_objet slot = 0;     /* the key's slot that holds it under the owner */
    std::unordered_map<std::string, db_objet, rev_hachage_texte> par_cle;
    /* The key last found there and its member: a catalogue names one table
    ** on every row of its columns.  A member once there stays while the
    ** record lasts, and the record's end empties this with the rest. */
    std::string derniere_cle;
    db_objet derniere = 0;
};
struct rev_membres_cle {
    const meta_coll* coll;
    db_objet proprietaire;
    bool operator==(const rev_membres_cle& o) const { return coll == o.coll && proprietaire == o.proprietaire; }
};
struct rev_membres_hachage {
    size_t operator()(const rev_membres_cle& k) const
    {
        return std::hash<const void*>()(k.coll) ^ (size_t(k.proprietaire) * 0x9E3779B97F4A7C15ull);
    }
};

/* What a concept's finds by key read of the meta-model and of the block,
** the same for the whole run (rev_cle.cpp). */
struct rev_cle_concept {
    const meta_coll* cle = nullptr;          /* the semantic key */
    const rev_recette* recette = nullptr;    /* the host's recipe, or null */
    const meta_attr* texte = nullptr;        /* the key's one sorted text part, or null (rev_cle.cpp) */
};

/* The key a nested find last read at one depth (rev_cle.cpp): a catalogue
** names the same table on every row of its columns.  Only a key of one
** owner and of texts of the row is kept; a find that reads the same texts
** from the same fields of the same record kind reads the same key. */
struct rev_cle_lue {
    const meta_comp* comp = nullptr;        /* null: nothing kept */
    int32_t enreg = -1;                     /* the record kind */
    int32_t debut = 0, fin = 0;             /* the fields it read */
    std::string textes;                     /* their texts, each after its length */
    std::string pliee;                      /* the sorted text part, folded */
};

/* What a field's path names, read from the block and the meta-model once a
** run (rev_appliquer.cpp): neither changes while the run lasts. */
struct rev_plan_champ {
    bool lu = false;
    const meta_attr* attr = nullptr;        /* the attribute at the path's end */
    const meta_comp* reference = nullptr;   /* the concept a link field finds, or null */
    uint32_t liens = 0;                     /* links followed before the attribute */
};

/* The attributes a "nom" also goes to (rev_stocker): its concept's "nom_code"
** and "alias", looked up under the tool filter they were found with. */
struct rev_noms_aussi {
    uint32_t filtre = 0;
    bool nom = false;                       /* the attribute is a "nom" */
    const meta_attr* nom_code = nullptr;
    const meta_attr* alias = nullptr;
};

/* What a record kind of the block is, read at its first row (rev_exec.cpp):
** neither the block nor the meta-model changes while the run lasts. */
struct rev_genre_enreg {
    bool lu = false;
    const meta_comp* comp = nullptr;        /* rev_comp of its concept */
    bool revoir = false;                    /* a value of its rows may change once read */
};

struct rev_etat {
    rev_bloc* bloc = nullptr;
    contexte_module* ctx = nullptr;
    ii projet{};
    const meta_attr_uniq* nom_code = nullptr;
    const meta_attr_uniq* alias = nullptr;
    rev_ligne courant;
    rev_ligne avance;                /* a row read ahead (REV_LIGNE_EN_AVANCE) */
    rev_sql_etat direct;
    rev_lecteur lecteur;
    int32_t curseur = 0;             /* the next field of the record to apply */
    uint64_t numero = 0;             /* the record being applied (rev_enreg_numero) */
    uint64_t execution = 0;          /* the run (rev_execution_numero) */
    bool fini = false;               /* the record ended early (deleted, or a callback said so) */
    /* While set, the key links of an occurrence the record's find makes wait
    ** in `liens` for rev_appliquer, which writes the plain values after the
    ** key first: the link then puts the occurrence in its owner's ordered
    ** collections once, instead of under a null value that the write moves. */
    bool differer_liens = false;
    std::vector<std::pair<const meta_attr*, ii>> liens;
    /* The occurrence whose links in `liens` wait while the record's fields
    ** that go before them are applied (rev_lien_attendu); null otherwise. */
    ii attente{};
    /* The run's finds by key (rev_cle.cpp): by the concept, the key's
    ** texts and occurrences, and the owner. */
    std::unordered_map<std::string, rev_trouvee> trouvees;
    /* The key collections the run fills alone (rev_cle.cpp): a table's
    ** columns while the table is new. */
    std::unordered_map<rev_membres_cle, rev_membres, rev_membres_hachage> membres;
    /* The two entries of `membres` asked for last: a column's row asks for
    ** its schema's tables and its table's columns, as the rows before it
    ** did.  Entries stay while the run lasts. */
    struct membres_recent {
        rev_membres_cle cle{};
        rev_membres* m = nullptr;
    };
    membres_recent membres_recents[2];
    /* The owner of new occurrences per concept (rev_proprietaire): it
    ** depends only on the concept, the block's root and the project. */
    std::unordered_map<const meta_comp*, std::pair<db_objet, ii>> proprietaires;
    /* Per concept, its key and recipe (rev_cle.cpp). */
    std::unordered_map<const meta_comp*, rev_cle_concept> cles_concepts;
    /* Per record of the block: its concept, and whether its values are looked at again. */
    std::vector<rev_genre_enreg> genres;
    /* Per record of the block, per field: its path (rev_appliquer.cpp). */
    std::vector<std::vector<rev_plan_champ>> plans;
    /* Per attribute stored through rev_stocker: where a name also goes. */
    std::unordered_map<const meta_attr*, rev_noms_aussi> noms_aussi;
    /* The texts of the keys being found, one per depth of links, kept
    ** between finds so that a find allocates nothing for them. */
    std::vector<std::string> textes_cles;
    /* Per depth of links, the key a nested find read last (rev_cle_lue). */
    std::vector<rev_cle_lue> cles_lues;
};

/* The meta record at a meta offset of the block. */
inline const void* rev_meta(const rev_bloc* b, int32_t offset)
{
    if (!b->metas || offset < 0) return nullptr;
    return *reinterpret_cast<const void* const*>(static_cast<const char*>(b->metas) + offset);
}
/* The concept a meta offset names: a concept, or an attribute's concept. */
const meta_comp* rev_comp(rev_etat& e, int32_t offset);
/* What record kind `k` of the block is (rev_genre_enreg). */
const rev_genre_enreg& rev_genre(rev_etat& e, int32_t k);
/* A callback value: an address, or below the limit a byte offset in the services. */
const void* rev_rappel(const rev_bloc* b, const void* valeur);

/* ---- applying (rev_appliquer.cpp) ---- */

void rev_appliquer(rev_etat& e);
/* Stores a plain value (consumed) in the occurrence, and a "nom" also in
** "nom_code" and "alias" as the block asks. */
void rev_stocker(rev_etat& e, const ii& cible, const meta_attr* a, bd_valeur& v);
/* The current field's text turned into a value of the attribute; false when empty. */
bool rev_convertir(rev_etat& e, const cible_champ_rev& champ, const meta_attr* a, const char* texte, bd_valeur* v);

/* ---- keys (rev_cle.cpp) ---- */

/* The owner a new occurrence of `comp` goes under: the root, or the project. */
ii rev_proprietaire(rev_etat& e, const meta_comp* comp);
/* Finds (or, with `creer`, creates) the occurrence of `comp` whose key the
** row's fields give from the cursor on; 1 when `sortie` holds one. */
int rev_trouver(rev_etat& e, const meta_comp* comp, bool creer, ii* sortie);
/* How many fields of a row the key of `comp` takes. */
int32_t rev_nb_champs_cle(rev_etat& e, const meta_comp* comp);
