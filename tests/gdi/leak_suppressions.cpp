// The leak checker's suppressions for this test program: fontconfig keeps
// its process-wide configuration until the process ends, which the checker
// reports as a leak from any program that ever resolved a font.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
