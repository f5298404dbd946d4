// Options every program of a sanitizer build starts with; ASAN_OPTIONS in the environment
// adds to them and overrides them.
//
// intercept_tls_get_addr=0: the leak check at exit walks the thread-local blocks the
// sanitizer recorded from __tls_get_addr, and with this glibc it records a block of a library
// that a plugin loads (libjpeg, through Qt's image plugin) at a wrong address and crashes on
// it ("Tracer caught signal 11"), which fails a test that passed. Without the interception
// only such dynamically loaded blocks go unscanned; the static thread-local blocks, the
// stacks and the globals are still roots of the check.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
