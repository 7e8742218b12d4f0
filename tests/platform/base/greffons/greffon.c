/* A plug-in that names itself, twice: once directly and once through a call
** that the dynamic linker binds, so that a load that leaks one plug-in's
** symbols into another's shows up as the wrong name. */
const char* greffon_nom(void)
{
    return GREFFON_NOM;
}

const char* greffon_appel(void)
{
    return greffon_nom();
}
