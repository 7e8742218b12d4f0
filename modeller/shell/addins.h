/*
** modeller/shell/addins.h  --  libraries bound at run time: the add-ins, the export library, the outside plug-in psoft
**
** Each is loaded once, on first need, from the program's own folder (never
** from the working directory nor from a path a model names), always with
** interface version 2, and unloaded when the desktop closes.  A library
** that refuses the version is named in "Bad version of ..." and unloaded;
** one that is not there leaves its commands unavailable, silently.
**
** Interface:  addins_charger, addins_commande, addins_menu_construire,
**             addins_liberer, addins_nb, export_addin_charger,
**             export_addin_liberer, export_addin_executer, psoft_charger,
**             psoft_deconnecter, psoft_liberer, psoft_menu_etat, psoft_commande
*/
#pragma once

#include "platform/base/gui/gui_types.h"

#include <cstdint>

struct fen_repres;

/* 1 when at least one add-in is loaded (the folder is scanned on the first call). */
int addins_charger();
/* 1 when an add-in took the command (group 0x3400). */
int addins_commande(fen_repres* f, int32_t id);
/* Builds Tools > Add-Ins (item 1545) of `menu`, or disables it. */
void addins_menu_construire(fen_repres* f, menu_h menu);
void addins_liberer();
/* The accepted add-ins. */
uint32_t addins_nb();

int export_addin_charger();
void export_addin_liberer();
void export_addin_executer(fen_repres* f);

int psoft_charger();
void psoft_deconnecter();
void psoft_liberer();
void psoft_menu_etat(menu_h menu);
int psoft_commande(fen_repres* f, int32_t id);
