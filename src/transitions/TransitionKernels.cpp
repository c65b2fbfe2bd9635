/*
 * Blends, selects, copies and darkens rows of 32-bit pixels taken from an old and a new screen,
 * picking AVX2, SSE2 or plain loops at run time. FrameInputs::prepare runs first. It brings both
 * screens to one size and format and hands back an output frame whose memory sits away from both
 * screens. The row routines then read the screens' scanlines and write the frame's. A Sweep turns
 * each pixel's 16-bit order into an alpha with a hard edge or a soft band, and the scalar and
 * vector paths repeat its formula; rows written with streaming stores must be followed by
 * endStreaming.
 */
#include "transitions/TransitionKernels.h"

#include "core/Logging.h"
#include "transitions/CpuFeatures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace TransitionKernels {

namespace {

// Alphas run 0..256, so the weights a and 256 - a always sum to 256 and a shift by 8 divides
// exactly; 256 takes the new pixel whole.
constexpr int Full = 256;
// Orders are 16-bit, 0..65535, and the searches over them stop at this bound.
constexpr int OrderCount = 65536;
// A narrower soft band would not fit the 16-bit scale.
constexpr int MinHalfBand = 257;
// Frames of at least this many bytes are written with streaming stores: 1920x1080 (8,294,400
// bytes) streams, 1280x720 (3,686,400 bytes) does not.
constexpr qsizetype StreamingFrameBytes = 6 * 1024 * 1024;

// Rows are read and written together, so a frame written at nearly the same
// place within a memory page as a screen it reads (a little ahead of it) makes
// the processor take loads for the stores just made and wait: up to twice as
// slow. Frames are laid out far from both screens within the page.
constexpr int PageSize = 4096;
// A frame that is reused must lie at least this many bytes, by circular page offset, from both
// screens; otherwise a new frame is allocated.
constexpr int SafePlacement = 512;

int pageOffset(const void* data)
{
    // The address's position within a 4096-byte page, 0..4095.
    return static_cast<int>(reinterpret_cast<quintptr>(data) % PageSize);
}

// How close, either way within a page, `out` lies to the nearer of the screens.
int placementDistance(const uchar* out, const uchar* from, const uchar* to)
{
    int nearest = PageSize;
    for (const uchar* screen : {from, to}) {
        // apart is the forward distance modulo the page, and the smaller of it and its complement
        // makes the measure symmetric, at most 2048. With screens at offsets 100 and 3000, a frame
        // at 0 gives 100 and 1096, so it returns 100.
        const int apart = (pageOffset(out) - pageOffset(screen) + PageSize) % PageSize;
        nearest = std::min({nearest, apart, PageSize - apart});
    }
    return nearest;
}

QImage allocateFrame(QSize size, QImage::Format format, const uchar* from, const uchar* to)
{
    constexpr int CacheLine = 64;
    int best = 0;
    int bestDistance = -1;
    // Tries each cache-line offset in a page and keeps the first one lying farthest from both
    // screens. With both screens at offset 0 it picks 2048; with screens at 0 and 2048 it picks
    // 1024.
    for (int offset = 0; offset < PageSize; offset += CacheLine) {
        const int distance =
            placementDistance(reinterpret_cast<const uchar*>(quintptr(offset)), from, to);
        if (distance > bestDistance) {
            best = offset;
            bestDistance = distance;
        }
    }
    // Rows are padded to whole cache lines: 1000 pixels need 4000 bytes and get 4032.
    const qsizetype bytesPerLine =
        (qsizetype(size.width()) * 4 + CacheLine - 1) / CacheLine * CacheLine;
    // The block holds the padded rows plus the chosen offset, rounded up to whole pages.
    const std::size_t bytes =
        (std::size_t(bytesPerLine) * size.height() + best + PageSize - 1) / PageSize * PageSize;
    // The block is page-aligned, so base + best lands exactly at the chosen page offset; its bytes
    // are left uninitialised.
    auto* base = static_cast<uchar*>(::operator new(bytes, std::align_val_t(PageSize)));
    // The image borrows the block, and its cleanup function receives base rather than the shifted
    // pixel pointer, freeing it with the alignment it was allocated with.
    return QImage(
        base + best, size.width(), size.height(), bytesPerLine, format,
        [](void* memory) { ::operator delete(memory, std::align_val_t(PageSize)); }, base);
}

bool isFrameFormat(QImage::Format format)
{
    // The kernels read and write these two formats directly; an old screen in any other format is
    // converted.
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied;
}

// Blends two channels at a time. The 0x00ff00ff mask puts red and blue in separate 16-bit fields,
// so each byte-times-weight product stays inside its field. A channel of 200 against 100 at a = 64
// gives (200*192 + 100*64) >> 8 = 175. Alpha and green are shifted down first, so their products
// already sit in each field's high byte, and masking with 0xff00ff00 returns them without another
// shift.
inline quint32 mix(quint32 f, quint32 t, quint32 a)
{
    const quint32 ia = Full - a;
    const quint32 rb = (((f & 0x00ff00ffu) * ia + (t & 0x00ff00ffu) * a) >> 8) & 0x00ff00ffu;
    const quint32 ag = (((f >> 8) & 0x00ff00ffu) * ia + ((t >> 8) & 0x00ff00ffu) * a) & 0xff00ff00u;
    return rb | ag;
}

#if defined(__SSE2__)
// Four pixels mixed by 16-bit alphas a and ia = 256 - a: red/blue and
// alpha/green bytes each sit in their own 16-bit lanes.
inline __m128i mix4(__m128i f, __m128i t, __m128i a, __m128i ia)
{
    const __m128i evenBytes = _mm_set1_epi32(0x00ff00ff);
    const __m128i oddBytes = _mm_set1_epi32(static_cast<int>(0xff00ff00u));
    // mullo keeps only the low 16 bits of each product, which is enough because the two weights
    // sum to 256 and 255 * 256 = 65280.
    const __m128i rb =
        _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(f, evenBytes), ia),
                                     _mm_mullo_epi16(_mm_and_si128(t, evenBytes), a)),
                       8);
    const __m128i ag = _mm_and_si128(_mm_add_epi16(_mm_mullo_epi16(_mm_srli_epi16(f, 8), ia),
                                                   _mm_mullo_epi16(_mm_srli_epi16(t, 8), a)),
                                     oddBytes);
    return _mm_or_si128(rb, ag);
}
#endif

// Mixes a row at one alpha, 0..256: four pixels per SSE2 step, with the remainder (or the whole
// row without SSE2) done by mix.
void blendRowPlain(const quint32* from, const quint32* to, quint32* out, int count, int alpha)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128i a = _mm_set1_epi16(static_cast<short>(alpha));
    const __m128i ia = _mm_set1_epi16(static_cast<short>(Full - alpha));
    for (; i + 4 <= count; i += 4) {
        const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), mix4(f, t, a, ia));
    }
#endif
    for (; i < count; ++i)
        out[i] = mix(from[i], to[i], static_cast<quint32>(alpha));
}

// Each pixel's alpha comes from Sweep::alpha of its order. This routine has no vector path, and
// the AVX2 sweep uses it for its head and tail.
void blendRowSweepPlain(const quint32* from, const quint32* to, quint32* out, const quint16* order,
                        const Sweep& sweep, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = mix(from[i], to[i], static_cast<quint32>(sweep.alpha(order[i])));
}

void blendRowTwoAlphasPlain(const quint32* from, const quint32* to, quint32* out,
                            const quint16* takeSecond, int first, int second, int count)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128i full = _mm_set1_epi16(Full);
    const __m128i firstAlpha = _mm_set1_epi16(static_cast<short>(first));
    const __m128i secondAlpha = _mm_set1_epi16(static_cast<short>(second));
    for (; i + 4 <= count; i += 4) {
        // Loads four 16-bit masks, one per pixel; unpacking each with itself fills both 16-bit
        // lanes of its pixel with the chosen alpha. Here each mask must be all ones or 0, while
        // the scalar tail takes any non-zero mask as second.
        const __m128i m = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(takeSecond + i));
        const __m128i w =
            _mm_or_si128(_mm_and_si128(m, secondAlpha), _mm_andnot_si128(m, firstAlpha));
        const __m128i a = _mm_unpacklo_epi16(w, w);
        const __m128i ia = _mm_sub_epi16(full, a);
        const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), mix4(f, t, a, ia));
    }
#endif
    for (; i < count; ++i)
        out[i] = mix(from[i], to[i], static_cast<quint32>(takeSecond[i] ? second : first));
}

// Bitwise select, so each mask must be all ones or 0 for a pixel to come whole from one screen.
void selectRowPlain(const quint32* from, const quint32* to, quint32* out, const quint32* takeNew,
                    int count)
{
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= count; i += 4) {
        const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(takeNew + i));
        const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_or_si128(_mm_and_si128(m, t), _mm_andnot_si128(m, f)));
    }
#endif
    for (; i < count; ++i)
        out[i] = (to[i] & takeNew[i]) | (from[i] & ~takeNew[i]);
}

// Buckets are unsigned bytes, so no bucket is below 0 and every bucket is below 256;
// selectRowBelow handles both ends before calling.
void selectRowBelowPlain(const quint32* from, const quint32* to, quint32* out,
                         const quint8* buckets, int below, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = buckets[i] < below ? to[i] : from[i];
}

#if defined(CORVANA_HAVE_AVX2_KERNELS)

CORVANA_AVX2 inline __m256i mix8(__m256i f, __m256i t, __m256i a, __m256i ia)
{
    const __m256i evenBytes = _mm256_set1_epi32(0x00ff00ff);
    const __m256i oddBytes = _mm256_set1_epi32(static_cast<int>(0xff00ff00u));
    const __m256i rb =
        _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(f, evenBytes), ia),
                                           _mm256_mullo_epi16(_mm256_and_si256(t, evenBytes), a)),
                          8);
    const __m256i ag =
        _mm256_and_si256(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_srli_epi16(f, 8), ia),
                                          _mm256_mullo_epi16(_mm256_srli_epi16(t, 8), a)),
                         oddBytes);
    return _mm256_or_si256(rb, ag);
}

// Pixels to write one by one before `out` is aligned for streaming stores.
int streamingHead(const quint32* out, int count, bool stream)
{
    if (!stream)
        return 0;
    // out is taken as 4-byte aligned. An address ending in 0x14 gives 20 / 4 = 5 pixels past a
    // 32-byte boundary, so 3 pixels are written first; the result never exceeds count.
    const int misaligned = static_cast<int>((reinterpret_cast<quintptr>(out) & 31) / 4);
    return std::min(count, misaligned ? 8 - misaligned : 0);
}

// Streaming stores need a 32-byte aligned address, which the head from streamingHead provides.
// They go around the cache and are completed by endStreaming.
CORVANA_AVX2 inline void store8(quint32* out, __m256i value, bool stream)
{
    if (stream)
        _mm256_stream_si256(reinterpret_cast<__m256i*>(out), value);
    else
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), value);
}

// Always streams, since copyRow calls it only with stream on; the unaligned head and the short
// tail go through memcpy.
CORVANA_AVX2 void copyRowAvx2(const quint32* source, quint32* out, int count)
{
    int i = streamingHead(out, count, true);
    std::memcpy(out, source, i * 4);
    for (; i + 8 <= count; i += 8)
        _mm256_stream_si256(reinterpret_cast<__m256i*>(out + i),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i)));
    std::memcpy(out + i, source + i, (count - i) * 4);
}

// A uniform blend in 7-bit steps: (f, t) byte pairs are weighted by (128 - a, a)
// with one multiply-add per 16 channels. The pixels are offset by -128 to fit
// the signed operand.
CORVANA_AVX2 void blendRowAvx2(const quint32* from, const quint32* to, quint32* out, int count,
                               int alpha, bool stream)
{
    // Maps alpha 0..256 onto 0..128: 64 gives 32, and 255 and 256 both give 128. The head and tail
    // use the 256-step blend instead, so they can differ slightly from the body.
    const int a7 = (alpha + 1) >> 1;
    // The low byte weights the old pixel and the high byte the new one, matching the (f, t) byte
    // pairs that unpacking produces.
    const __m256i weights = _mm256_set1_epi16(static_cast<short>((a7 << 8) | (128 - a7)));
    // XOR with 0x80 turns each byte p into the signed p - 128 that maddubs needs as its second
    // operand. The weighted sum is then 128 * result - 16384, and adding 128 * 128 brings it back
    // into 0..32640 before the shift by 7.
    const __m256i offset = _mm256_set1_epi8(static_cast<char>(0x80));
    const __m256i bias = _mm256_set1_epi16(128 * 128);
    int i = streamingHead(out, count, stream);
    blendRowPlain(from, to, out, i, alpha);
    for (; i + 8 <= count; i += 8) {
        const __m256i f = _mm256_xor_si256(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i)), offset);
        const __m256i t =
            _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(to + i)), offset);
        // Old 200, new 100, alpha 64: weights 96 and 32 give 96*72 + 32*(-28) = 6016, plus 16384
        // is 22400, and 22400 >> 7 is 175. Unpacking and packing both work within 128-bit lanes,
        // so pixel order comes back unchanged.
        const __m256i lo = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_maddubs_epi16(weights, _mm256_unpacklo_epi8(f, t)), bias), 7);
        const __m256i hi = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_maddubs_epi16(weights, _mm256_unpackhi_epi8(f, t)), bias), 7);
        store8(out + i, _mm256_packus_epi16(lo, hi), stream);
    }
    blendRowPlain(from + i, to + i, out + i, count - i, alpha);
}

template <bool Hard>
CORVANA_AVX2 void blendRowSweepAvx2(const quint32* from, const quint32* to, quint32* out,
                                    const quint16* order, const Sweep& sweep, int count,
                                    bool stream)
{
    const __m256i front = _mm256_set1_epi16(static_cast<short>(sweep.front));
    const __m256i scale = _mm256_set1_epi16(static_cast<short>(sweep.scale));
    const __m256i one = _mm256_set1_epi16(1);
    const __m256i full = _mm256_set1_epi16(Full);
    int i = streamingHead(out, count, stream);
    blendRowSweepPlain(from, to, out, order, sweep, i);
    // Sixteen pixels per step, because sixteen 16-bit orders fill one register.
    for (; i + 16 <= count; i += 16) {
        // Orders of pixels 0-3, 8-11 | 4-7, 12-15, so that unpacking pairs each alpha
        // with its pixel.
        const __m256i o = _mm256_permute4x64_epi64(
            _mm256_srli_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(order + i)), 1),
            0xd8);
        // Saturating subtraction clamps front - order / 2 at 0, as max does in Sweep::alpha.
        const __m256i d = _mm256_subs_epu16(front, o);
        // A hard sweep turns any d > 0 into 1 and then into 256. A soft sweep takes mulhi, the
        // high half of d * scale, which is (d * scale) >> 16, capped at 256.
        const __m256i a = Hard ? _mm256_slli_epi16(_mm256_min_epu16(d, one), 8)
                               : _mm256_min_epu16(_mm256_mulhi_epu16(d, scale), full);
        const __m256i a0 = _mm256_unpacklo_epi16(a, a);
        const __m256i a1 = _mm256_unpackhi_epi16(a, a);
        const __m256i f0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i));
        const __m256i t0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(to + i));
        store8(out + i, mix8(f0, t0, a0, _mm256_sub_epi16(full, a0)), stream);
        const __m256i f1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i + 8));
        const __m256i t1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(to + i + 8));
        store8(out + i + 8, mix8(f1, t1, a1, _mm256_sub_epi16(full, a1)), stream);
    }
    blendRowSweepPlain(from + i, to + i, out + i, order + i, sweep, count - i);
}

CORVANA_AVX2 void blendRowTwoAlphasAvx2(const quint32* from, const quint32* to, quint32* out,
                                        const quint16* takeSecond, int first, int second, int count,
                                        bool stream)
{
    const __m256i full = _mm256_set1_epi16(Full);
    const __m256i firstAlpha = _mm256_set1_epi16(static_cast<short>(first));
    const __m256i secondAlpha = _mm256_set1_epi16(static_cast<short>(second));
    int i = streamingHead(out, count, stream);
    blendRowTwoAlphasPlain(from, to, out, takeSecond, first, second, i);
    for (; i + 16 <= count; i += 16) {
        // Alphas of pixels 0-3, 8-11 | 4-7, 12-15, so that unpacking pairs each alpha
        // with its pixel.
        const __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(takeSecond + i));
        // blendv picks by the top bit of each byte, so each takeSecond value must be all ones or 0
        // in both of its bytes.
        const __m256i a =
            _mm256_permute4x64_epi64(_mm256_blendv_epi8(firstAlpha, secondAlpha, m), 0xd8);
        const __m256i a0 = _mm256_unpacklo_epi16(a, a);
        const __m256i a1 = _mm256_unpackhi_epi16(a, a);
        const __m256i f0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i));
        const __m256i t0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(to + i));
        store8(out + i, mix8(f0, t0, a0, _mm256_sub_epi16(full, a0)), stream);
        const __m256i f1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i + 8));
        const __m256i t1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(to + i + 8));
        store8(out + i + 8, mix8(f1, t1, a1, _mm256_sub_epi16(full, a1)), stream);
    }
    blendRowTwoAlphasPlain(from + i, to + i, out + i, takeSecond + i, first, second, count - i);
}

CORVANA_AVX2 void selectRowAvx2(const quint32* from, const quint32* to, quint32* out,
                                const quint32* takeNew, int count, bool stream)
{
    int i = streamingHead(out, count, stream);
    selectRowPlain(from, to, out, takeNew, i);
    for (; i + 8 <= count; i += 8) {
        const __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(takeNew + i));
        const __m256i f = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i));
        const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(to + i));
        // blendv uses the top bit of every byte, so takeNew values must be all ones or 0 for whole
        // pixels to be taken.
        store8(out + i, _mm256_blendv_epi8(f, t, m), stream);
    }
    selectRowPlain(from + i, to + i, out + i, takeNew + i, count - i);
}

CORVANA_AVX2 void selectRowBelowAvx2(const quint32* from, const quint32* to, quint32* out,
                                     const quint8* buckets, int below, int count)
{
    // AVX2 has no unsigned byte compare, so b < below is tested as min(b, below - 1) == b. below
    // is 1..255 here, so below - 1 fits a byte.
    const __m256i last = _mm256_set1_epi8(static_cast<char>(below - 1));
    int i = 0;
    for (; i + 32 <= count; i += 32) {
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(buckets + i));
        // All ones where the bucket is at most below - 1, a byte per pixel.
        const __m256i m = _mm256_cmpeq_epi8(_mm256_min_epu8(b, last), b);
        const __m128i low = _mm256_castsi256_si128(m);
        const __m128i high = _mm256_extracti128_si256(m, 1);
        // Each mask byte is sign-extended into a 32-bit pixel mask, eight pixels per group, four
        // groups for the 32 buckets of a step.
        const __m256i masks[4] = {
            _mm256_cvtepi8_epi32(low), _mm256_cvtepi8_epi32(_mm_srli_si128(low, 8)),
            _mm256_cvtepi8_epi32(high), _mm256_cvtepi8_epi32(_mm_srli_si128(high, 8))};
        for (int k = 0; k < 4; ++k) {
            const int at = i + 8 * k;
            const __m256i f = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + at));
            const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(to + at));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + at),
                                _mm256_blendv_epi8(f, t, masks[k]));
        }
    }
    // Buckets left over after the last full group of 32 are chosen one by one.
    selectRowBelowPlain(from + i, to + i, out + i, buckets + i, below, count - i);
}

// Blends the listed pixels eight at a time; returns how many it did.
CORVANA_AVX2 int blendPixelsAvx2(const quint32* from, const quint32* to, quint32* out,
                                 const quint16* positions, const quint16* orders, int count,
                                 const Sweep& sweep)
{
    // Uses the same formula as Sweep::alpha for a soft sweep, but in 32-bit lanes with the halving
    // done in the loop. d * scale keeps its low 32 bits and is shifted logically, so it reads as
    // unsigned.
    const __m256i front = _mm256_set1_epi32(sweep.front);
    const __m256i scale = _mm256_set1_epi32(sweep.scale);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i full = _mm256_set1_epi32(Full);
    const __m256i full16 = _mm256_set1_epi16(Full);
    alignas(32) quint32 mixed[8];
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i x =
            _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(positions + i)));
        const __m256i o =
            _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(orders + i)));
        const __m256i d = _mm256_max_epi32(_mm256_sub_epi32(front, _mm256_srli_epi32(o, 1)), zero);
        const __m256i a =
            _mm256_min_epi32(_mm256_srli_epi32(_mm256_mullo_epi32(d, scale), 16), full);
        // Each pixel's alpha in both of its 16-bit lanes.
        const __m256i a16 = _mm256_or_si256(a, _mm256_slli_epi32(a, 16));
        // Pixels at scattered positions are gathered by index times 4 bytes. AVX2 has no scatter,
        // so results go back one at a time through the aligned buffer.
        const __m256i f = _mm256_i32gather_epi32(reinterpret_cast<const int*>(from), x, 4);
        const __m256i t = _mm256_i32gather_epi32(reinterpret_cast<const int*>(to), x, 4);
        _mm256_store_si256(reinterpret_cast<__m256i*>(mixed),
                           mix8(f, t, a16, _mm256_sub_epi16(full16, a16)));
        for (int k = 0; k < 8; ++k)
            out[positions[i + k]] = mixed[k];
    }
    // Always a multiple of 8; the caller finishes the rest.
    return i;
}

// CORVANA_TRANSITIONS_NO_AVX2 selects the portable routines (to test them).
bool hasAvx2()
{
    // Checked once, on first use; any non-empty value of the variable turns AVX2 off for the rest
    // of the run.
    static const bool avx2 = CpuFeatures::processorHasAvx2() &&
                             qEnvironmentVariableIsEmpty("CORVANA_TRANSITIONS_NO_AVX2");
    return avx2;
}

#endif

} // namespace

// m_from and m_to point at the arguments or at this object's converted copies, so from() and to()
// hold only while the arguments and this object live.
bool FrameInputs::prepare(const QImage& from, const QImage& to, QImage& out)
{
    if (from.isNull() || to.isNull()) {
        out = QImage();
        return false;
    }
    m_from = &from;
    // A format other than the two frame formats becomes premultiplied ARGB. The new screen is then
    // matched to the old one's size and format, not the other way round.
    if (!isFrameFormat(from.format())) {
        m_fromCopy = from.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        m_from = &m_fromCopy;
    }
    m_to = &to;
    if (to.size() != from.size() || to.format() != m_from->format()) {
        qCDebug(lcTransitions) << "transition screens differ; converting the new one";
        // A new screen of a different size is stretched to the old one's size, ignoring aspect
        // ratio.
        m_toCopy = to.size() == from.size()
                       ? to
                       : to.scaled(from.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        m_toCopy = m_toCopy.convertToFormat(m_from->format());
        m_to = &m_toCopy;
    }
    // The existing frame is kept only if it has the right size and format and sits at least
    // SafePlacement bytes from both screens within a page.
    const bool fits = out.size() == from.size() && out.format() == m_from->format();
    if (!fits ||
        placementDistance(out.constBits(), m_from->constBits(), m_to->constBits()) < SafePlacement)
        out = allocateFrame(from.size(), m_from->format(), m_from->constBits(), m_to->constBits());
    out.setDevicePixelRatio(from.devicePixelRatio());
    return true;
}

int alphaOf(double progress)
{
    // Clamps, scales to 256 and rounds: 0.5 gives 128 and 0.999 gives 256.
    return static_cast<int>(std::lround(std::clamp(progress, 0.0, 1.0) * Full));
}

Sweep Sweep::at(double progress, int band)
{
    progress = std::clamp(progress, 0.0, 1.0);
    Sweep sweep;
    if (band <= 0) {
        // Orders below ceil(progress * 65536) have switched; halved exactly.
        sweep.front = (static_cast<int>(std::ceil(progress * OrderCount)) + 1) >> 1;
        sweep.hard = true;
    } else {
        // Halved orders span half as many values, so a band of 1024 orders becomes a halfBand of
        // 512 halved values.
        const int halfBand = std::max(band >> 1, MinHalfBand);
        // front runs from 0 to 32768 + halfBand. At progress 0 every alpha is 0; at 1 even order
        // 65535 (half 32767) gets d = halfBand + 1 and alpha 256.
        sweep.front = static_cast<int>(std::lround(progress * (OrderCount / 2 + halfBand)));
        // scale is 256 * 65536 / halfBand rounded up, so d = halfBand already reaches 256.
        // halfBand 512 gives 32768, and d = 256 then gives alpha 128; with halfBand at least 257,
        // scale is at most 65282.
        sweep.scale = std::min(0xffff, ((Full << 16) + halfBand - 1) / halfBand);
        sweep.hard = false;
    }
    return sweep;
}

int Sweep::alpha(int order) const
{
    // Orders are halved to match the 16-bit vector paths, so each pair of neighbouring orders
    // shares an alpha.
    const int d = std::max(front - (order >> 1), 0);
    if (hard)
        return d > 0 ? Full : 0;
    return std::min((d * scale) >> 16, Full);
}

int Sweep::firstOld() const
{
    // alpha falls as the order grows: find the first order where it is 0.
    int low = 0;
    // high starts one past the last order, so 65536 comes back when no order has alpha 0.
    int high = OrderCount;
    while (low < high) {
        const int middle = (low + high) / 2;
        if (alpha(middle) == 0)
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

int Sweep::lastNew() const
{
    int low = 0;
    int high = OrderCount;
    while (low < high) {
        const int middle = (low + high) / 2;
        if (alpha(middle) < Full)
            high = middle;
        else
            low = middle + 1;
    }
    // The search finds the first order whose alpha is below 256; one less is the last full one,
    // and -1 when order 0 is already below 256.
    return low - 1;
}

void copyFrame(const QImage& source, QImage& out)
{
    // Matching strides and sizes allow one copy that includes row padding. Otherwise each row
    // copies width * 4 bytes and skips the padding, so out must be at least as large as source.
    if (source.bytesPerLine() == out.bytesPerLine() && source.sizeInBytes() == out.sizeInBytes()) {
        std::memcpy(out.bits(), source.constBits(), source.sizeInBytes());
        return;
    }
    const int bytes = source.width() * 4;
    for (int y = 0; y < source.height(); ++y)
        std::memcpy(out.scanLine(y), source.constScanLine(y), bytes);
}

void blendFrame(const QImage& from, const QImage& to, int alpha, QImage& out)
{
    // Alphas outside 1..255 copy one screen whole instead of blending.
    if (alpha <= 0) {
        copyFrame(from, out);
        return;
    }
    if (alpha >= Full) {
        copyFrame(to, out);
        return;
    }
    const int width = from.width();
    // Streaming is decided once per frame, and endStreaming runs after the last row, as rows
    // written with stream on require.
    const bool stream = streams(out);
    for (int y = 0; y < from.height(); ++y)
        blendRow(reinterpret_cast<const quint32*>(from.constScanLine(y)),
                 reinterpret_cast<const quint32*>(to.constScanLine(y)),
                 reinterpret_cast<quint32*>(out.scanLine(y)), width, alpha, stream);
    if (stream)
        endStreaming();
}

bool streams(const QImage& out)
{
    return out.sizeInBytes() >= StreamingFrameBytes;
}

void endStreaming()
{
#if defined(__SSE2__)
    // The store fence orders the non-temporal stores before any later stores.
    _mm_sfence();
#endif
}

void copyRow(const quint32* source, quint32* out, int count, bool stream)
{
#if defined(CORVANA_HAVE_AVX2_KERNELS)
    if (stream && hasAvx2()) {
        copyRowAvx2(source, out, count);
        return;
    }
#endif
    // Without streaming, or without AVX2, the row is copied with an ordinary memcpy.
    std::memcpy(out, source, count * 4);
}

void blendRow(const quint32* from, const quint32* to, quint32* out, int count, int alpha,
              bool stream)
{
#if defined(CORVANA_HAVE_AVX2_KERNELS)
    // With AVX2, the 7-bit blend is used whether or not stream is on.
    if (hasAvx2()) {
        blendRowAvx2(from, to, out, count, alpha, stream);
        return;
    }
#endif
    blendRowPlain(from, to, out, count, alpha);
}

void blendRowSweep(const quint32* from, const quint32* to, quint32* out, const quint16* order,
                   const Sweep& sweep, int count, bool stream)
{
#if defined(CORVANA_HAVE_AVX2_KERNELS)
    // The template argument fixes hard or soft alpha at compile time, keeping that branch out of
    // the loop.
    if (hasAvx2()) {
        if (sweep.hard)
            blendRowSweepAvx2<true>(from, to, out, order, sweep, count, stream);
        else
            blendRowSweepAvx2<false>(from, to, out, order, sweep, count, stream);
        return;
    }
#endif
    blendRowSweepPlain(from, to, out, order, sweep, count);
}

void blendRowTwoAlphas(const quint32* from, const quint32* to, quint32* out,
                       const quint16* takeSecond, int first, int second, int count, bool stream)
{
#if defined(CORVANA_HAVE_AVX2_KERNELS)
    if (hasAvx2()) {
        blendRowTwoAlphasAvx2(from, to, out, takeSecond, first, second, count, stream);
        return;
    }
#endif
    blendRowTwoAlphasPlain(from, to, out, takeSecond, first, second, count);
}

void selectRow(const quint32* from, const quint32* to, quint32* out, const quint32* takeNew,
               int count, bool stream)
{
#if defined(CORVANA_HAVE_AVX2_KERNELS)
    if (hasAvx2()) {
        selectRowAvx2(from, to, out, takeNew, count, stream);
        return;
    }
#endif
    selectRowPlain(from, to, out, takeNew, count);
}

void selectRowBelow(const quint32* from, const quint32* to, quint32* out, const quint8* buckets,
                    int below, int count)
{
    // Buckets are bytes 0..255, so below 0 or less selects none and 256 or more selects all, each
    // a plain copy. These guards also keep below - 1 a valid byte for the AVX2 routine.
    if (below <= 0) {
        std::memcpy(out, from, std::size_t(count) * 4);
        return;
    }
    if (below >= 256) {
        std::memcpy(out, to, std::size_t(count) * 4);
        return;
    }
#if defined(CORVANA_HAVE_AVX2_KERNELS)
    if (hasAvx2()) {
        selectRowBelowAvx2(from, to, out, buckets, below, count);
        return;
    }
#endif
    selectRowBelowPlain(from, to, out, buckets, below, count);
}

void blendPixels(const quint32* from, const quint32* to, quint32* out, const quint16* positions,
                 const quint16* orders, int count, const Sweep& sweep)
{
#if defined(CORVANA_HAVE_AVX2_KERNELS)
    // Only soft sweeps with at least eight pixels use the gather path; hard sweeps and the
    // leftover pixels go through Sweep::alpha one by one.
    if (!sweep.hard && count >= 8 && hasAvx2()) {
        const int done = blendPixelsAvx2(from, to, out, positions, orders, count, sweep);
        positions += done;
        orders += done;
        count -= done;
    }
#endif
    for (int i = 0; i < count; ++i) {
        // Positions are indexes within the row, 16-bit, so a row handled here has at most 65536
        // pixels.
        const int x = positions[i];
        out[x] = mix(from[x], to[x], static_cast<quint32>(sweep.alpha(orders[i])));
    }
}

void prefetch(const void* data, int bytes)
{
    const auto* bytesAt = static_cast<const char*>(data);
    // One prefetch per 64-byte step from data; a bytes of 0 or less asks for nothing.
    for (int i = 0; i < bytes; i += 64)
        CpuFeatures::prefetch(bytesAt + i);
}

void shadeRow(const quint32* source, quint32* out, int count, int factor)
{
    int i = 0;
#if defined(__SSE2__)
    // Colour channels take the factor, the alpha channel 256 (unchanged).
    const short f = static_cast<short>(factor);
    // _mm_set_epi16 lists lanes from the highest, and each pixel unpacks to blue, green, red,
    // alpha, so 256 lands on alpha. A factor of 0..256 keeps 255 * factor within 16 bits.
    const __m128i k = _mm_set_epi16(Full, f, f, f, Full, f, f, f);
    const __m128i zero = _mm_setzero_si128();
    for (; i + 4 <= count; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        const __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), k), 8);
        const __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), k), 8);
        // packus clamps each 16-bit result into 0..255 while packing back to bytes.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
    }
#endif
    const quint32 scale = static_cast<quint32>(factor);
    for (; i < count; ++i) {
        const quint32 s = source[i];
        // Factor 128 turns a channel of 200 into 100; the top byte is kept as it was.
        const quint32 rb = (((s & 0x00ff00ffu) * scale) >> 8) & 0x00ff00ffu;
        const quint32 g = (((s & 0x0000ff00u) * scale) >> 8) & 0x0000ff00u;
        out[i] = (s & 0xff000000u) | rb | g;
    }
}

} // namespace TransitionKernels
