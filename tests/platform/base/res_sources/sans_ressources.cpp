/* A plug-in with no resources of its own, linked to one that has some: its
** module handle must read nothing. */
extern "C" int test_res_sans_ressources() { return 1; }
