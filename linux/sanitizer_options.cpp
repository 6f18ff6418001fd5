// Leak reports of the sanitized build: GTK and the libraries under it keep caches (fonts,
// types, the display) for the process's whole life and never free them.
extern "C" const char* __lsan_default_suppressions();

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:libgtk-3.so\n"
           "leak:libgdk-3.so\n"
           "leak:libpango-1.0.so\n"
           "leak:libpangoft2-1.0.so\n"
           "leak:libcairo.so\n"
           "leak:libgobject-2.0.so\n"
           "leak:libX11.so\n";
}
