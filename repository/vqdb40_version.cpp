/*
** repository/vqdb40_version.cpp  --  the library's interface version
*/
extern "C" int vqdb40_version() { return 2; }
