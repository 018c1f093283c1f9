// GLib allocates once in its library constructor and never frees it: not ours to fix, and not a
// leak that grows. Only allocations made while libraries load are suppressed.
extern "C" const char* __lsan_default_suppressions() { return "leak:_dl_init\n"; }
