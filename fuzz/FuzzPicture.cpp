// A downloaded picture decoded on the picture worker (inline here), as the image cache does.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "fuzz/FuzzCheck.h"
#include "platform/render/PictureJobs.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fc::PictureJobs::SetInline(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::shared_ptr<fc::PictureJob> job = fc::PictureJobs::Decode(std::move(bytes));
    FUZZ_CHECK(job->IsDone());
    const std::optional<fc::Picture>& picture = job->Picture();
    if (!picture) return 0;
    FUZZ_CHECK(picture->IsValid() &&
               fc::Picture::IsAcceptableSize(picture->width, picture->height));
    // A decoded picture survives the cache's PNG round trip unchanged. Checked on small ones
    // only: a few hundred bytes of JPEG may decode to the whole cap, and encoding that again
    // costs a second for no new path.
    if (static_cast<long>(picture->width) * picture->height > 256 * 256) return 0;
    const std::optional<std::string> png = picture->EncodePng();
    FUZZ_CHECK(png.has_value());
    FUZZ_CHECK(fc::Picture::Decode(*png) == picture);
    return 0;
}
