// Library allocations the leak checker cannot judge: GLib allocates once in its library
// constructor and never frees it, and with fast unwinding its frames stop at g_malloc; sofia-sip
// keeps the message of a transaction still pending when its agent is destroyed.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:_dl_init\nleak:libglib-2.0.so\nleak:su_msg_new\n";
}
