/*
 * Hands the process arguments to korvex::Main and returns its exit status.
 */
#include "app/Main.h"

int main(int argc, char** argv)
{
    return korvex::Main(argc, argv);
}
