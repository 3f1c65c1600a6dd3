// The leak checker's suppressions for the program in sanitizer builds:
// fontconfig keeps its process-wide configuration until the process ends,
// which the checker would report from every page that measured or drew text.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
