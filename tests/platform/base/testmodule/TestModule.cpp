// A tiny library for the dynamic-library tests: a package-style entry point and two
// exports whose names differ only by a leading underscore.
extern "C" {
int GetMathDLL()
{
    return 42;
}

int Plain()
{
    return 1;
}

int _Plain()
{
    return 2;
}
}
