// Settings that jemalloc reads from the executable at its start.
//
// One arena for every thread: the threads are few, their thread caches take nearly every
// allocation, and memory freed by one thread (an event freed by the worker, a frame by the
// client server) is then used again by the thread that allocates next, instead of each
// controller thread faulting in pages of an arena of its own.
extern "C" {
extern const char* malloc_conf;
const char* malloc_conf = "narenas:1";
}
