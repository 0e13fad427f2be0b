// The sanitizer runtimes' options and LeakSanitizer's suppressions for every executable of a
// sanitized build (BRELUNT_SANITIZE) and of the fuzz build (BRELUNT_FUZZ): the runtimes call these
// hooks at start-up, so a test run by the test script, by ctest directly or by hand behaves alike,
// whatever the environment holds. A variable set by the user (ASAN_OPTIONS, LSAN_OPTIONS,
// UBSAN_OPTIONS) is read after them and takes precedence, option by option; suppressions given there
// come on top of these.

// Called before the runtime has set itself up: nothing in here may be instrumented.
#define BRELUNT_SANITIZER_HOOK \
  extern "C" __attribute__((visibility("default"), used, no_sanitize("address", "undefined")))

// detect_leaks: LeakSanitizer at every exit, the Firebird client (loaded by dlopen at the first
// connection) included.
// intercept_tls_get_addr=0: the runtimes of GCC up to 13 and LLVM up to 16 (clang 14's among them)
// take a block of dynamic thread-local storage for one with the header of a glibc older than 2.25
// whenever the block's start modulo 4096 equals that header's size, and then read a garbage address
// and length from the two words before it (google/sanitizers issue 1322). Where malloc places a TLS
// block of the Firebird engine or client decides it, so it depends on the machine, the build and the
// test: the tracer crashes at exit ("Tracer caught signal 11", a garbage "DTLS" range with
// verbosity=1) on some machines every time and on others never. Keep it off, however green a
// machine is without it; LeakSanitizer still scans the threads' static TLS and every heap block.
BRELUNT_SANITIZER_HOOK const char* __asan_default_options() { return "detect_leaks=1:intercept_tls_get_addr=0"; }

BRELUNT_SANITIZER_HOOK const char* __lsan_default_options() { return "print_suppressions=0"; }

// Any report of undefined behaviour ends the process, with the stack that led there.
BRELUNT_SANITIZER_HOOK const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }

// What libraries we do not own take once and keep until the process ends. Only libraries are named
// here, never a function of ours.
BRELUNT_SANITIZER_HOOK const char* __lsan_default_suppressions() {
  return
      // ICU, which the Firebird engine and its character-set plugin load for their character sets:
      // what they keep in it is reported once they are unloaded at exit (their frames then show as
      // unknown modules), so the library's name is all there is to match.
      "leak:libicuuc.so\n"
      // D-Bus, which Qt opens when a window shows under an X server.
      "leak:libdbus-1.so\n";
}
