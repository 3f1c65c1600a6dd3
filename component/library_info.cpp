/*
 * libkanvo.so itself: the component, the binding table and the automation
 * shell come from their archives; this file only names the library.
 */
namespace kanvo {

extern const char kLibraryName[] = "Kanvo.dll";

} // namespace kanvo
