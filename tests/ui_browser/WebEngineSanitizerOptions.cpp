// The web engine's own code trips the sanitizers: a new/delete mismatch and
// memory it keeps for the process (its own and the font library's). These
// defaults leave exactly that out, so the program's code stays checked.
extern "C" const char* __asan_default_options()
{
    return "new_delete_type_mismatch=0";
}

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libQt6WebEngineCore\nleak:libfontconfig\n";
}
