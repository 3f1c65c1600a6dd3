// The leak checker's suppressions for the program in sanitizer builds:
// fontconfig keeps its process-wide configuration until the process ends,
// which the checker would report from every page that measured or drew text.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

// The checker does not scan thread-local storage: its walk of the blocks of
// the libraries libmicrohttpd loads (gnutls and its kin) reads a dynamic
// thread vector entry it does not understand and crashes ("Tracer caught
// signal 11"). Nothing is lost: thread-local objects are destroyed before
// the check runs at exit. The checker then counts the blocks themselves as
// leaks and drops them by a built-in rule; print_suppressions=0 keeps its
// note of that out of the program's error output.
extern "C" const char* __lsan_default_options()
{
    return "use_tls=0:print_suppressions=0";
}
