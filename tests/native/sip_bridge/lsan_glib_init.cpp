// GLib allocates once in its library constructor and never frees it; with fast unwinding its
// frames stop at g_malloc, so allocations made inside GLib are left to it.
extern "C" const char* __lsan_default_suppressions() { return "leak:_dl_init\nleak:libglib-2.0.so\n"; }
