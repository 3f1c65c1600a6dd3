// Leaks that are not ours: fontconfig keeps blocks of its parsed
// configuration for the life of the process. The leak checker asks the
// program for this list when it starts; without a sanitizer nothing calls it.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
