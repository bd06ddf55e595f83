// libsndfile leaves libvorbis's stream info behind when it gives up on a damaged
// Ogg Vorbis header (about 6 KB per attempt). Not ours to fix; keep it out of the
// leak report so our own leaks stay visible.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:vorbis_info_init\n"; }
