// A shared library that is no VST3 module: it loads, and exports no
// GetPluginFactory.
#if defined(_WIN32)
extern "C" __declspec(dllexport) int plainLibrary()
#else
extern "C" __attribute__((visibility("default"))) int plainLibrary()
#endif
{
    return 1;
}
