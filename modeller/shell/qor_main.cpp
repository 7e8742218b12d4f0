/*
** modeller/shell/qor_main.cpp  --  program entry
*/
#include "modeller/shell/shell.h"

int main(int argc, char** argv)
{
    return qor_executer(argc, argv);
}
