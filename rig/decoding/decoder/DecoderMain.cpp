// The decoding process: decodes one FLAC or Ogg Vorbis file, open on its standard input, into raw samples on its
// standard output, under limits of memory and time, so that whatever the decoders do with a hostile file ends
// this process alone. Started by the program only (rig/decoding/DecoderWall), never by the player.
#include "rig/decoding/ChildDecode.h"
#include "rig/decoding/decoder/FileDecode.h"

#include <unistd.h>

#if defined(TARVOLEN_ADDRESS_SANITIZER)
// In the sanitized flavour this process carries AddressSanitizer, whose shadow rules out a limit of its address
// space: its own limit on resident memory stands in, and a failed allocation returns null as it would here.
extern "C" const char* __asan_default_options()
{
    return "hard_rss_limit_mb=128:allocator_may_return_null=1:detect_leaks=0";
}
#endif

int main (int argc, char** argv)
{
    using namespace rig::decoding::childDecode;
    const auto request = Request::parse (argc - 1, argv + 1);
    if (! request)
        return unreadable;
    if (! limitThisProcess (request->parent))
        return orphaned;
    return decode (*request, STDIN_FILENO, STDOUT_FILENO);
}
