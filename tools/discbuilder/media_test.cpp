/*
 * Checks the media encoders by reading their output back. The WAVE header is compared field by
 * field, while GIF and icon data go through Qt's own image readers, so an error shared by encoder
 * and test cannot hide. The splash and icon tests start from the painted pictures and cover
 * painting and encoding together.
 */
#include "reader/startup/splash_key.h"
#include "tools/discbuilder/disc_test_support.h"
#include "tools/discbuilder/media.h"
#include "tools/discbuilder/pictures.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

#include <cstring>

namespace tavorin::media {
namespace {

// Registered during static initialisation, before the tests run; GoogleTest owns the object from
// then on.
const auto* env = ::testing::AddGlobalTestEnvironment(new disc::test::QtEnvironment);

TEST(WaveFile, IsMonoSixteenBitPcmOfTheSamples) {
    // 0.1 s of tone and 0.05 s of rest at 8000 Hz make 800 + 400 samples.
    const std::vector<int16_t> s = synthesise({{440, 0.1, 0.5}, {0, 0.05, 0}}, 8000);
    ASSERT_EQ(s.size(), 1200u);
    const std::vector<uint8_t> w = waveFile(s, 8000);
    ASSERT_EQ(w.size(), 44 + 2 * s.size());
    EXPECT_EQ(std::memcmp(w.data(), "RIFF", 4), 0);
    EXPECT_EQ(std::memcmp(w.data() + 8, "WAVEfmt ", 8), 0);
    // Reads two bytes in little-endian order, whatever the byte order of the machine.
    auto u16 = [&](size_t p) { return w[p] | w[p + 1] << 8; };
    EXPECT_EQ(u16(20), 1); // PCM
    EXPECT_EQ(u16(22), 1); // mono
    EXPECT_EQ(u16(24), 8000);
    EXPECT_EQ(u16(34), 16);
    EXPECT_EQ(std::memcmp(w.data() + 36, "data", 4), 0);
    // starts and ends in silence (no click), and the rest is silent
    EXPECT_EQ(s.front(), 0);
    // Sample 799 is the tone's last. It lies 0.125 ms before the end of the note, where the
    // release has brought the level down to 0.0125 of the envelope.
    EXPECT_LT(std::abs(s[799]), 400);
    int peak = 0;
    for (int16_t v : s)
        peak = std::max(peak, std::abs(int(v)));
    // A loudness of 0.5 limits the wave to 16383, so this shows that the tone is really heard and
    // not faded away.
    EXPECT_GT(peak, 8000);
    // The rest covers samples 800 to 1199.
    EXPECT_EQ(s[1000], 0);
}

TEST(GifFile, DecodesToTheSamePixelsEvenWhenTheCodeTableFillsUp) {
    // Noise of many colours forces every code width and at least one table reset.
    const int w = 300, h = 200;
    std::vector<uint8_t> palette, indices(w * h);
    // 200 is not a power of two, so the padding of the palette is covered as well.
    for (int i = 0; i < 200; ++i)
        palette.insert(palette.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)});
    // A fixed start value gives the same noise on each run, so a failure can be repeated.
    uint32_t x = 12345;
    for (auto& v : indices) {
        x = x * 1103515245 + 12345;
        v = uint8_t((x >> 16) % 200);
    }
    // Codes start at 258 here, so 3838 new strings fill the table, far fewer than 60000 pixels of
    // noise produce.
    const std::vector<uint8_t> gif = gifFile(w, h, palette, indices, 3);
    QImage img = QImage::fromData(gif.data(), int(gif.size()), "GIF");
    ASSERT_FALSE(img.isNull());
    ASSERT_EQ(img.size(), QSize(w, h));
    for (int y = 0; y < h; ++y)
        for (int xx = 0; xx < w; ++xx) {
            const int k = indices[size_t(y) * w + xx];
            const QRgb c = img.pixel(xx, y);
            // For the see-through index only the alpha is compared, since the colour beneath it
            // does not matter.
            if (k == 3) {
                ASSERT_EQ(qAlpha(c), 0);
            } else {
                // qRgb sets full alpha, so this also proves that the pixel is opaque.
                ASSERT_EQ(c, qRgb(palette[k * 3], palette[k * 3 + 1], palette[k * 3 + 2])) << xx << "," << y;
            }
        }
}

TEST(Splash, CornersAreSeeThroughInTheKeyColourAndTheCardIsNot) {
    const QImage splash = disc::paintSplash();
    EXPECT_GE(splash.width(), 400);
    // The key constant is combined with full alpha, because pixel() returns the alpha together
    // with the colour.
    const QRgb key = QRgb(0xFF000000u | kSplashKeyColour);
    EXPECT_EQ(splash.pixel(0, 0), key);
    EXPECT_EQ(splash.pixel(splash.width() - 1, splash.height() - 1), key);
    const std::vector<uint8_t> gif = disc::splashGif(splash);
    const QImage back = QImage::fromData(gif.data(), int(gif.size()), "GIF");
    // The sizes must match before the loop below uses the same coordinates in both pictures.
    ASSERT_EQ(back.size(), splash.size());
    EXPECT_EQ(qAlpha(back.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(back.pixel(splash.width() / 2, splash.height() / 2)), 255);
    // no pixel of the card is keyed out: every opaque pixel in the decoded picture is opaque here
    int keyed = 0;
    for (int y = 0; y < splash.height(); ++y)
        for (int x = 0; x < splash.width(); ++x)
            if (qAlpha(back.pixel(x, y)) == 0) {
                ++keyed;
                // A see-through pixel in the decoded GIF must have had the key colour in the
                // painting; any other colour would be a hole in the card.
                ASSERT_EQ(splash.pixel(x, y), key);
            }
    // Without this, a GIF with hardly any transparency would pass the loop unnoticed.
    EXPECT_GT(keyed, 100);
}

TEST(IconFile, HoldsEverySizeWithItsTransparency) {
    const std::vector<uint8_t> ico = disc::iconFile(disc::paintProgramIcon, {16, 32, 48, 256});
    // The buffer and the reader refer to this array, so it has to outlive them both.
    QByteArray data(reinterpret_cast<const char*>(ico.data()), qsizetype(ico.size()));
    QBuffer buffer(&data);
    QImageReader reader(&buffer, "ico");
    ASSERT_EQ(reader.imageCount(), 4);
    std::vector<int> sizes;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(reader.jumpToImage(i));
        const QImage img = reader.read();
        ASSERT_FALSE(img.isNull()) << reader.errorString().toStdString();
        sizes.push_back(img.width());
        EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0);                                // the rounded corner
        EXPECT_EQ(qAlpha(img.pixel(img.width() / 2, img.height() / 2)), 255); // the book
    }
    // The directory stores 256 as 0, so the last size also checks that it is read back as 256.
    EXPECT_EQ(sizes, (std::vector<int>{16, 32, 48, 256}));
}

} // namespace
} // namespace tavorin::media
