// image files, comparison with tolerance, pixel statistics for locating
// things in a picture, and where failing tests leave their pictures.
#include "xharness.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace xharness {

std::string to_string(const rgb &c)
{
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

// False for an empty image as well as for a failed write; save_on_failure reports both the same
// way.
bool write_png(const image &img, const std::string &path)
{
    if (img.empty())
        return false;
    png_image p;
    std::memset(&p, 0, sizeof p);
    p.version = PNG_IMAGE_VERSION;
    p.width = png_uint_32(img.width);
    p.height = png_uint_32(img.height);
    p.format = PNG_FORMAT_RGB;
    // Rows are packed at 3 bytes a pixel with no padding, so the stride is width * 3.
    bool ok = png_image_write_to_file(&p, path.c_str(), 0, img.bytes.data(), img.width * 3, nullptr);
    png_image_free(&p);
    return ok;
}

image read_png(const std::string &path)
{
    png_image p;
    std::memset(&p, 0, sizeof p);
    p.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&p, path.c_str()))
        throw std::runtime_error("read_png: " + path + ": " + p.message);
    p.format = PNG_FORMAT_RGB;
    // The header read above gives the size, so the buffer is made before the pixels are decoded
    // into it.
    image img(int(p.width), int(p.height));
    if (!png_image_finish_read(&p, nullptr, img.bytes.data(), img.width * 3, nullptr)) {
        std::string why = p.message;
        png_image_free(&p);
        throw std::runtime_error("read_png: " + path + ": " + why);
    }
    // No png_image_free here: libpng releases its own state when the read finishes.
    return img;
}

// A pixel counts once, by its worst channel: (10,10,10) against (12,10,15) with tolerance 2 has a
// worst of 5 and adds one. max_channel_delta also takes in differences within the tolerance.
diff compare(const image &a, const image &b, int channel_tolerance)
{
    diff d;
    if (a.width != b.width || a.height != b.height) {
        d.same_size = false;
        // Pictures of different sizes are not compared pixel by pixel; the larger one counts as
        // wholly different, so 100x100 against 100x50 gives 10000.
        d.differing_pixels = std::max(a.width * a.height, b.width * b.height);
        d.max_channel_delta = 255;
        return d;
    }
    for (size_t i = 0; i < a.bytes.size(); i += 3) {
        int worst = 0;
        for (size_t c = 0; c < 3; ++c)
            worst = std::max(worst, std::abs(int(a.bytes[i + c]) - int(b.bytes[i + c])));
        d.max_channel_delta = std::max(d.max_channel_delta, worst);
        if (worst > channel_tolerance)
            ++d.differing_pixels;
    }
    return d;
}

// Sizes are judged first, so a generous max_pixels cannot let pictures of different sizes match.
bool images_match(const image &a, const image &b, int max_pixels, int channel_tolerance)
{
    diff d = compare(a, b, channel_tolerance);
    if (!d.same_size) {
        std::fprintf(stderr, "xharness: image sizes differ: %dx%d vs %dx%d\n", a.width, a.height,
                     b.width, b.height);
        return false;
    }
    if (d.differing_pixels > max_pixels) {
        std::fprintf(stderr,
                     "xharness: %d pixels differ by more than %d (allowed %d), largest channel "
                     "difference %d\n",
                     d.differing_pixels, channel_tolerance, max_pixels, d.max_channel_delta);
        return false;
    }
    return true;
}

pixel_test near_colour(rgb c, int tolerance)
{
    // Captured by value, so the test can outlive this call. The subtraction is done in int, so 10
    // - 12 is -2 and not 254.
    return [c, tolerance](rgb p) {
        return std::abs(p.r - c.r) <= tolerance && std::abs(p.g - c.g) <= tolerance &&
               std::abs(p.b - c.b) <= tolerance;
    };
}

namespace {

// No rectangle means the whole image; one that sticks out is cut to it, which keeps the loops of
// the callers inside the pixels.
rect clip(const image &img, std::optional<rect> r)
{
    return intersect(r.value_or(img.bounds()), img.bounds());
}

}  // namespace

// The result can be smaller than `r` asks for, and its (0,0) is the corner of the clipped
// rectangle.
image crop(const image &img, rect r)
{
    r = clip(img, r);
    image out(r.w, r.h);
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x)
            out.set(x, y, img.at(r.x + x, r.y + y));
    return out;
}

rgb mean_colour(const image &img, std::optional<rect> within)
{
    rect r = clip(img, within);
    // Nothing to average would divide by zero below. The caller gets a default rgb, which looks
    // like any other mean of that colour.
    if (r.w == 0 || r.h == 0)
        return {};
    long sum[3] = {0, 0, 0};
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) {
            rgb c = img.at(x, y);
            sum[0] += c.r;
            sum[1] += c.g;
            sum[2] += c.b;
        }
    long n = long(r.w) * r.h;
    // Adding n / 2 rounds to the nearest value: a sum of 5 over 2 pixels gives 3, where plain
    // division would give 2.
    return {uint8_t((sum[0] + n / 2) / n), uint8_t((sum[1] + n / 2) / n), uint8_t((sum[2] + n / 2) / n)};
}

int count_pixels(const image &img, const pixel_test &test, std::optional<rect> within)
{
    rect r = clip(img, within);
    int n = 0;
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x)
            n += test(img.at(x, y)) ? 1 : 0;
    return n;
}

std::optional<rect> bounding_box(const image &img, const pixel_test &test, std::optional<rect> within)
{
    rect r = clip(img, within);
    // The box starts inside out, low edges past the end and high edges at -1, so the first
    // matching pixel sets all four.
    int x0 = r.x + r.w, y0 = r.y + r.h, x1 = -1, y1 = -1;
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x)
            if (test(img.at(x, y))) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
    // Columns start at 0, so x1 is still negative only when no pixel passed the test.
    if (x1 < 0)
        return std::nullopt;
    // Both edges are inclusive, hence the + 1: a single pixel at (5,7) gives a 1x1 box there.
    return rect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

std::string artifact_path(const std::string &name)
{
    const char *env = std::getenv("XHARNESS_ARTIFACTS");
    std::filesystem::path dir = env && *env ? env : "test-artifacts";
    // An absolute `name` replaces `dir` altogether when joined, as std::filesystem paths do. A
    // relative directory is taken from the current one.
    return std::filesystem::absolute(dir / name).string();
}

std::string save_on_failure(const image &img, const std::string &name)
{
    std::string file = name;
    // Another extension is kept and .png added, so "a.bmp" becomes "a.bmp.png".
    if (std::filesystem::path(file).extension() != ".png")
        file += ".png";
    std::string path = artifact_path(file);
    std::error_code ec;
    // With `ec` this does not throw; a directory that cannot be made shows up as a failed write
    // below. The path is returned either way.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    if (write_png(img, path))
        std::fprintf(stderr, "xharness: saved %s\n", path.c_str());
    else
        std::fprintf(stderr, "xharness: could not save %s\n", path.c_str());
    return path;
}

}  // namespace xharness
