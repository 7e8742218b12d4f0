/*
** modeller/workmodes/newera/ecrans/svw_enregistrer.cpp  --  the SuperView procedures bound by name
**
** The meta-model names one procedure per field or attribute; several share
** one body here (the fourteen extension fields read their attribute from
** the field's element, and a format attribute's conditional and own-default
** fields tell themselves apart by their screen table).
**
** Interface (svw_ecrans.h):  svw_procedures_enregistrer
*/
#include "modeller/workmodes/newera/ecrans/svw_int.h"

#include "repository/store/meta_module.h"

#include <string>

namespace {

// Fills the table of callbacks that lets the meta-model reach the SuperView procedures by text
// name. A single pass hands pairs of name and function address to `meta_callbacks_enregistrer`,
// through a small template that accepts each signature in use and reduces it to the one pointer
// type `meta_procedure`. Calculations, list texts and multi-valued fields go through the same
// path, so the signature is not recorded with the name. Most names match their function; the later
// groups bind several names to one shared body. Nothing is computed or kept here, and the bindings
// must be in place before the meta-model looks the names up.
template <class F>
void lier(const char* nom, F f)
{
    // The cast drops the real signature, and C++ allows the call only after casting back to that
    // exact type. A function bound under a name whose caller expects another signature still
    // compiles, so the compiler cannot catch a mismatch here.
    meta_callbacks_enregistrer(nom, reinterpret_cast<meta_procedure>(f));
}

}  // namespace

// The string is the key and the address is the target, and nothing ties the two together: renaming
// a function leaves its string as it was, and the string has to stay the name the meta-model uses.
void svw_procedures_enregistrer()
{
    lier("zoq_table_falias_asdb_calc", &zoq_table_falias_asdb_calc);
    lier("zoq_colonne_falias_asdb_calc", &zoq_colonne_falias_asdb_calc);
    lier("zoq_svw_colext_flabel_asdb_calc", &zoq_svw_colext_flabel_asdb_calc);
    lier("zoq_svw_colext_ftitle_asdb_calc", &zoq_svw_colext_ftitle_asdb_calc);
    lier("zoq_svw_colext_fautonext_asdb_calc", &zoq_svw_colext_fautonext_asdb_calc);
    lier("zoq_svw_colext_fcharcase_asdb_calc", &zoq_svw_colext_fcharcase_asdb_calc);
    lier("zoq_svw_colext_fentrydef_asdb_calc", &zoq_svw_colext_fentrydef_asdb_calc);
    lier("zoq_svw_colext_ffieldsize_asdb_calc", &zoq_svw_colext_ffieldsize_asdb_calc);
    lier("zoq_svw_colext_fhelpid_asdb_calc", &zoq_svw_colext_fhelpid_asdb_calc);
    lier("zoq_svw_colext_fnoentry_asdb_calc", &zoq_svw_colext_fnoentry_asdb_calc);
    lier("zoq_svw_colext_fpicture_asdb_calc", &zoq_svw_colext_fpicture_asdb_calc);
    lier("zoq_svw_colext_fquerydef_asdb_calc", &zoq_svw_colext_fquerydef_asdb_calc);
    lier("zoq_svw_colext_frequired_asdb_calc", &zoq_svw_colext_frequired_asdb_calc);
    lier("zoq_svw_colext_fupdateok_asdb_calc", &zoq_svw_colext_fupdateok_asdb_calc);
    lier("zoq_svw_colext_fvalidate_asdb_calc", &zoq_svw_colext_fvalidate_asdb_calc);
    lier("zoq_svw_colext_fverify_asdb_calc", &zoq_svw_colext_fverify_asdb_calc);
    lier("zoq_svw_format_falign_asdb_calc", &zoq_svw_format_falign_asdb_calc);
    lier("zoq_svw_format_fcharcase_asdb_calc", &zoq_svw_format_fcharcase_asdb_calc);
    lier("zoq_svw_format_ffontcolor_asdb_calc", &zoq_svw_format_ffontcolor_asdb_calc);
    lier("zoq_svw_format_ffontname_asdb_calc", &zoq_svw_format_ffontname_asdb_calc);
    lier("zoq_svw_format_ffontsize_asdb_calc", &zoq_svw_format_ffontsize_asdb_calc);
    lier("zoq_svw_format_ffontstyle_asdb_calc", &zoq_svw_format_ffontstyle_asdb_calc);
    lier("zoq_svw_format_fformat4gl_asdb_calc", &zoq_svw_format_fformat4gl_asdb_calc);
    lier("zoq_svw_format_fformatmask_asdb_calc", &zoq_svw_format_fformatmask_asdb_calc);
    // Same eight format attributes as the `_asdb_` group just above, under separate names; a new
    // format attribute needs a line in both groups.
    lier("zoq_svw_format_falign_asdef_calc", &zoq_svw_format_falign_asdef_calc);
    lier("zoq_svw_format_fcharcase_asdef_calc", &zoq_svw_format_fcharcase_asdef_calc);
    lier("zoq_svw_format_ffontcolor_asdef_calc", &zoq_svw_format_ffontcolor_asdef_calc);
    lier("zoq_svw_format_ffontname_asdef_calc", &zoq_svw_format_ffontname_asdef_calc);
    lier("zoq_svw_format_ffontsize_asdef_calc", &zoq_svw_format_ffontsize_asdef_calc);
    lier("zoq_svw_format_ffontstyle_asdef_calc", &zoq_svw_format_ffontstyle_asdef_calc);
    lier("zoq_svw_format_fformat4gl_asdef_calc", &zoq_svw_format_fformat4gl_asdef_calc);
    lier("zoq_svw_format_fformatmask_asdef_calc", &zoq_svw_format_fformatmask_asdef_calc);

    lier("zoq_colonne_fsvw_longueur_calc", &zoq_colonne_fsvw_longueur_calc);
    lier("zoq_colonne_fsvw_nom_calc", &zoq_colonne_fsvw_nom_calc);
    lier("zoq_colonne_fsvw_alias_calc", &zoq_colonne_fsvw_alias_calc);
    lier("zoq_colonne_fsvw_label_calc", &zoq_colonne_fsvw_label_calc);
    lier("zoq_colonne_fsvw_title_calc", &zoq_colonne_fsvw_title_calc);
    lier("zoq_colonne_fsvw_att_input_calc", &zoq_colonne_fsvw_att_input_calc);
    lier("zoq_colonne_fsvw_att_display_calc", &zoq_colonne_fsvw_att_display_calc);
    lier("zoq_table_fsvw_nom_calc", &zoq_table_fsvw_nom_calc);
    lier("zoq_table_fsvw_alias_calc", &zoq_table_fsvw_alias_calc);
    lier("zoq_connecteur_fest_non_cle_calc", &zoq_connecteur_fest_non_cle_calc);
    lier("zoq_connecteur_fnom_dir_parent_calc", &zoq_connecteur_fnom_dir_parent_calc);
    lier("zoq_connecteur_fnom_table_parent_calc", &zoq_connecteur_fnom_table_parent_calc);
    lier("zoq_connecteur_fnom_table_enfant_calc", &zoq_connecteur_fnom_table_enfant_calc);
    lier("zoq_valeur_col_fval_val_sup_calc", &zoq_valeur_col_fval_val_sup_calc);

    // From here the signature changes from `calc_requete*` returning `uint32_t` to the
    // four-argument text builder returning nothing.
    lier("valeur_col_valeurs_to_str", &valeur_col_valeurs_to_str);
    lier("svw_format_sequence_to_str", &svw_format_sequence_to_str);
    // This name has no function of its own: column values and formats share one body for their
    // sequence text.
    lier("valeur_col_sequence_to_str", &svw_format_sequence_to_str);
    lier("null_to_str", &null_to_str);

    lier("valeur_col_valeurs_multi", &valeur_col_valeurs_multi);
    lier("table_svw_alias_multi", &table_svw_alias_multi);
    lier("colonne_svw_alias_multi", &colonne_svw_alias_multi);
    // The string literals outlive the loop, so `n` stays valid after the call.
    for (const char* n : {"svw_colext_autonext_multi", "svw_colext_case_multi", "svw_colext_entrydef_multi",
                          "svw_colext_fieldsize_multi", "svw_colext_helpid_multi", "svw_colext_label_multi",
                          "svw_colext_noentry_multi", "svw_colext_picture_multi", "svw_colext_querydef_multi",
                          "svw_colext_required_multi", "svw_colext_title_multi", "svw_colext_updateok_multi",
                          "svw_colext_validate_multi", "svw_colext_verify_multi"})
        lier(n, &svw_colext_multi);
    // Six names, not eight: align and charcase have no plain `_multi` name here and appear only in
    // the `_cond_multi` and `_sw_multi` loop below.
    for (const char* n : {"svw_format_fontcolor_multi", "svw_format_fontname_multi", "svw_format_fontsize_multi",
                          "svw_format_fontstyle_multi", "svw_format_formatmask_multi", "svw_format_format4gl_multi"})
        lier(n, &svw_format_defaut_multi);
    // Only the four font attributes have a `_disp_multi` name.
    for (const char* n : {"svw_format_fontcolor_disp_multi", "svw_format_fontname_disp_multi",
                          "svw_format_fontsize_disp_multi", "svw_format_fontstyle_disp_multi"})
        lier(n, &svw_format_disp_multi);
    // Eight attributes times two suffixes give sixteen names, for instance "svw_format_" + "align"
    // + "_cond_multi" gives "svw_format_align_cond_multi". Unlike the literals above, each name is
    // a temporary string whose `c_str()` pointer lives only until the `lier` call ends.
    for (const char* a : {"align", "charcase", "fontcolor", "fontname", "fontsize", "fontstyle", "formatmask", "format4gl"})
        for (const char* s : {"_cond_multi", "_sw_multi"})
            lier((std::string("svw_format_") + a + s).c_str(), &svw_format_niveaux_multi);
}
