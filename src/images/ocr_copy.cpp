/*
 * Plans the OCR copy of a receipt picture, then corrects that copy's pixels. plan_ocr_copy takes
 * the largest bright region of a shrunken picture as the paper, decides whether the ground is
 * dark, and measures characters at full size inside the crop to get the scale; it changes no pixel
 * of its input. even_out_for_ocr works in place: inversion, division by the local background, then
 * contrast stretch, in that order. The two share no state, so the caller has to hand on the plan's
 * `dark`.
 */
#include "images/ocr_copy.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace avans::images {
namespace {

// The picture averaged down by a whole factor, for looking at its large shapes cheaply.
GreyPicture reduced(const GreyPicture& picture, int factor) {
  GreyPicture out;
  // Whole cells only: 1003 pixels at factor 5 give 200 cells, and the last 3 columns are left out.
  // A side shorter than the factor still gets one cell, which the bounds in the inner loops then
  // average over the pixels it really has.
  out.width = std::max(1, picture.width / factor);
  out.height = std::max(1, picture.height / factor);
  out.data.resize(static_cast<std::size_t>(out.width) * out.height);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      unsigned sum = 0, count = 0;
      for (int dy = 0; dy < factor && y * factor + dy < picture.height; ++dy) {
        const std::uint8_t* row =
            &picture.data[static_cast<std::size_t>(y * factor + dy) * picture.width];
        for (int dx = 0; dx < factor && x * factor + dx < picture.width; ++dx) {
          sum += row[x * factor + dx];
          ++count;
        }
      }
      out.data[static_cast<std::size_t>(y) * out.width + x] =
          static_cast<std::uint8_t>(sum / std::max(1u, count));
    }
  }
  return out;
}

// Otsu's threshold: the grey level that parts the histogram into its two most distinct halves.
int otsu_threshold(const GreyPicture& picture) {
  std::array<double, 256> counts{};
  for (std::uint8_t v : picture.data) counts[v] += 1;
  const double total = static_cast<double>(picture.data.size());
  double sum_all = 0;
  for (int v = 0; v < 256; ++v) sum_all += v * counts[v];
  double below = 0, sum_below = 0, best = -1;
  // Stays 128 when no level parts the pixels, as in a picture of one shade, where one side is
  // empty at each step.
  int threshold = 128;
  for (int v = 0; v < 256; ++v) {
    below += counts[v];
    sum_below += v * counts[v];
    const double above = total - below;
    if (below == 0 || above == 0) continue;
    const double mean_below = sum_below / below, mean_above = (sum_all - sum_below) / above;
    const double between = below * above * (mean_below - mean_above) * (mean_below - mean_above);
    // Strictly greater, so the lowest of equal levels wins: with shades 70 and 240 alone, each
    // level from 70 to 239 scores the same and 70 is returned. Callers must therefore count a
    // pixel as light only when it is above the threshold, not at it.
    if (between > best) {
      best = between;
      threshold = v;
    }
  }
  return threshold;
}

// `pixels` counts the set pixels alone, so a region with holes has fewer than its box would hold.
struct Region {
  std::size_t pixels = 0;
  int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom inclusive
};

// The regions of `mask`'s set pixels joined side to side (4-connected), each with its extent.
std::vector<Region> regions_of(std::vector<std::uint8_t>& mask, int width, int height,
                               bool eight_connected) {
  // The mask is used up: each pixel is cleared as it joins a region, so it is all zero on return.
  // `eight_connected` also joins pixels that touch only at a corner.
  std::vector<Region> regions;
  std::vector<int> stack;
  for (int start = 0; start < width * height; ++start) {
    if (!mask[start]) continue;
    Region region;
    region.left = region.right = start % width;
    region.top = region.bottom = start / width;
    mask[start] = 0;
    stack.push_back(start);
    while (!stack.empty()) {
      const int at = stack.back();
      stack.pop_back();
      const int x = at % width, y = at / width;
      ++region.pixels;
      region.left = std::min(region.left, x);
      region.right = std::max(region.right, x);
      region.top = std::min(region.top, y);
      region.bottom = std::max(region.bottom, y);
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          if ((dx == 0 && dy == 0) || (!eight_connected && dx != 0 && dy != 0)) continue;
          const int nx = x + dx, ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
          const int next = ny * width + nx;
          if (mask[next]) {
            // Cleared when pushed, not when popped, so that a pixel with several neighbours in the
            // region is stacked and counted once.
            mask[next] = 0;
            stack.push_back(next);
          }
        }
      }
    }
    regions.push_back(region);
  }
  return regions;
}

// The usual height of the characters in the part of `picture` planned: the median height of
// the dark specks that are darker than their neighbourhood, of a character's proportions.
double glyph_height(const GreyPicture& picture, const OcrPlan& plan) {
  const int w = plan.width, h = plan.height;
  if (w < 8 || h < 8) return 0;
  // The mean of a window around each pixel, from an integral image.
  std::vector<std::uint32_t> integral(static_cast<std::size_t>(w + 1) * (h + 1), 0);
  for (int y = 0; y < h; ++y) {
    std::uint32_t row = 0;
    const std::uint8_t* line =
        &picture.data[static_cast<std::size_t>(plan.top + y) * picture.width + plan.left];
    for (int x = 0; x < w; ++x) {
      // Inverted for a dark picture, so that the characters are the darker side in all that
      // follows.
      row += plan.dark ? 255 - line[x] : line[x];
      integral[static_cast<std::size_t>(y + 1) * (w + 1) + x + 1] =
          integral[static_cast<std::size_t>(y) * (w + 1) + x + 1] + row;
    }
  }
  // At least 8 pixels each way, so that the mean takes in ground around a thin stroke; a crop 1000
  // pixels on its short side gets 25.
  const int r = std::max(8, std::min(w, h) / 40);
  std::vector<std::uint8_t> ink(static_cast<std::size_t>(w) * h, 0);
  for (int y = 0; y < h; ++y) {
    const int y0 = std::max(0, y - r), y1 = std::min(h, y + r + 1);
    const std::uint8_t* line =
        &picture.data[static_cast<std::size_t>(plan.top + y) * picture.width + plan.left];
    for (int x = 0; x < w; ++x) {
      const int x0 = std::max(0, x - r), x1 = std::min(w, x + r + 1);
      // The running totals may wrap past 32 bits on a large light picture, but unsigned
      // subtraction still gives the right window sum as long as that sum itself fits.
      const std::uint32_t sum = integral[static_cast<std::size_t>(y1) * (w + 1) + x1] -
                                integral[static_cast<std::size_t>(y0) * (w + 1) + x1] -
                                integral[static_cast<std::size_t>(y1) * (w + 1) + x0] +
                                integral[static_cast<std::size_t>(y0) * (w + 1) + x0];
      const double mean = static_cast<double>(sum) / ((y1 - y0) * (x1 - x0));
      const int v = plan.dark ? 255 - line[x] : line[x];
      // Both limits must hold. Above a mean of 60 the 20% rule is the stricter (mean 200: below
      // 160); under it the 12 levels are (mean 40: below 28), which keeps noise in dark areas from
      // passing as ink.
      ink[static_cast<std::size_t>(y) * w + x] = v < mean * 0.8 && v < mean - 12;
    }
  }
  std::vector<int> heights;
  for (const Region& region : regions_of(ink, w, h, true)) {
    const int rh = region.bottom - region.top + 1, rw = region.right - region.left + 1;
    // A speck 20 pixels high passes with a width of 4 to 60. Ruled lines, large blots and dust
    // fall outside these bounds and would pull the median away from the text.
    if (rh >= 3 && rh <= h / 4 && rw <= rh * 3 && rw * 5 >= rh && region.pixels >= 6) {
      heights.push_back(rh);
    }
  }
  // Too few specks for a median to mean anything; 0 tells the plan to fall back on the source
  // scale.
  if (heights.size() < 30) return 0;
  std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
  return heights[heights.size() / 2];
}

// Stretched in place so that its darkest 1% of pixels become black and its lightest 1%
// white: faded print, evened out, is dark grey on white until then.
void stretch_contrast(GreyPicture& picture) {
  std::array<std::size_t, 256> counts{};
  for (std::uint8_t value : picture.data) ++counts[value];
  const std::size_t tail = picture.data.size() / 100;
  int low = 0, high = 255;
  // Stops at the first level that would take the count past the tail. Under 100 pixels the tail is
  // 0, and the ends are simply the darkest and lightest values present.
  for (std::size_t seen = 0; low < 255 && seen + counts[low] <= tail; ++low) seen += counts[low];
  for (std::size_t seen = 0; high > 0 && seen + counts[high] <= tail; --high) seen += counts[high];
  // A picture of one shade has no range to stretch, and the division below would be by zero.
  if (high <= low) return;
  std::array<std::uint8_t, 256> map{};
  for (int v = 0; v < 256; ++v) {
    // With low 55 and high 255, 155 becomes 100 * 255 / 200 = 127; the clamp catches the values in
    // the tails.
    map[v] = static_cast<std::uint8_t>(std::clamp((v - low) * 255 / (high - low), 0, 255));
  }
  for (std::uint8_t& value : picture.data) value = map[value];
}

}  // namespace

OcrPlan plan_ocr_copy(const GreyPicture& picture, double source_scale) {
  OcrPlan plan;
  plan.width = picture.width;
  plan.height = picture.height;
  if (picture.empty()) return plan;
  // Brings a long side of 256 or more to between 256 and 511 cells: 1500 gives factor 5 and 300
  // cells.
  const int factor = std::max(1, std::max(picture.width, picture.height) / 256);
  GreyPicture small = reduced(picture, factor);
  const int threshold = otsu_threshold(small);
  std::vector<std::uint8_t> bright(small.data.size());
  double mean = 0;
  for (std::size_t i = 0; i < small.data.size(); ++i) {
    bright[i] = small.data[i] > threshold;
    mean += small.data[i];
  }
  mean /= static_cast<double>(small.data.size());
  const std::vector<Region> regions = regions_of(bright, small.width, small.height, false);
  const Region* paper = nullptr;
  for (const Region& region : regions) {
    if (paper == nullptr || region.pixels > paper->pixels) paper = &region;
  }
  const double area = static_cast<double>(small.data.size());
  // A bright region of 8% or more rules out dark mode, so paper on a dark table is not inverted.
  // In dark mode the light areas are separate letters, each far smaller.
  if (paper != nullptr && paper->pixels >= area * 0.08) {
    const int box_w = paper->right - paper->left + 1, box_h = paper->bottom - paper->top + 1;
    // Judged by the box, not the pixel count, since print leaves holes in the paper. At 85% or
    // more the whole picture is kept.
    if (static_cast<double>(box_w) * box_h < area * 0.85) {
      // The paper with a margin, in the picture's own pixels.
      const int margin_x = std::max(1, box_w / 25), margin_y = std::max(1, box_h / 25);
      // Paper starting at cell 60 and 80 cells wide has a margin of 3, so at factor 5 the crop
      // starts at (60 - 3) * 5 = 285.
      plan.left = std::max(0, (paper->left - margin_x) * factor);
      plan.top = std::max(0, (paper->top - margin_y) * factor);
      plan.width = std::min(picture.width, (paper->right + 1 + margin_x) * factor) - plan.left;
      plan.height = std::min(picture.height, (paper->bottom + 1 + margin_y) * factor) - plan.top;
    }
  } else if (mean < 110) {
    plan.dark = true;
  }
  // Needs the crop and `dark` settled first, as it reads both from the plan.
  plan.glyph_px = glyph_height(picture, plan);
  // Characters 10 pixels high give 22 / 10 = 2.2. Heights between 17.6 and 27.5 fall in the band
  // below that leaves the scale at 1, sparing the text a needless resampling.
  plan.scale = plan.glyph_px > 0 ? kOcrGlyphPixels / plan.glyph_px : source_scale;
  // Characters near the size OCR reads best are left as they are.
  if (plan.glyph_px > 0 && plan.scale > 0.8 && plan.scale < 1.25) plan.scale = 1;
  plan.scale = std::clamp(plan.scale, 0.3, 4.0);
  const double pixels = static_cast<double>(plan.width) * plan.height * plan.scale * plan.scale;
  // The square root, because pixels grow with the square of the scale: 2000 x 3000 at 2.2 is 29
  // million, so the scale drops to about 1.41. It comes last so that the limit holds over the
  // clamp.
  if (pixels > kMaxOcrPixels) plan.scale *= std::sqrt(kMaxOcrPixels / pixels);
  return plan;
}

void even_out_for_ocr(GreyPicture& copy, bool dark) {
  if (copy.empty()) return;
  // Inverted first, since the background is sought among the lightest pixels.
  if (dark) {
    for (std::uint8_t& v : copy.data) v = static_cast<std::uint8_t>(255 - v);
  }
  // The background: the lightest pixels of each block (its 90th percentile, so that specks
  // of dust do not count), blocks several text lines wide, interpolated between the blocks'
  // centres. Dividing by it brings paper to white wherever it lies in shadow.
  const int block = std::clamp(std::max(copy.width, copy.height) / 24, 32, 160);
  // Rounded up, so that a partial block covers the right and bottom edges.
  const int bw = (copy.width + block - 1) / block, bh = (copy.height + block - 1) / block;
  std::vector<float> ground(static_cast<std::size_t>(bw) * bh);
  for (int by = 0; by < bh; ++by) {
    for (int bx = 0; bx < bw; ++bx) {
      std::array<unsigned, 256> counts{};
      unsigned total = 0;
      for (int y = by * block; y < std::min(copy.height, (by + 1) * block); ++y) {
        const std::uint8_t* row = &copy.data[static_cast<std::size_t>(y) * copy.width];
        for (int x = bx * block; x < std::min(copy.width, (bx + 1) * block); ++x) {
          ++counts[row[x]];
          ++total;
        }
      }
      unsigned seen = 0;
      // Walks down from white until a tenth of the block's pixels are counted.
      int level = 255;
      while (level > 0 && (seen += counts[level]) < total / 10) --level;
      // The floor of 24 keeps the divisor off zero and the gain under 11, so a black block is not
      // blown up to white.
      ground[static_cast<std::size_t>(by) * bw + bx] = static_cast<float>(std::max(level, 24));
    }
  }
  for (int y = 0; y < copy.height; ++y) {
    // Measured between block centres: with blocks of 50, row 50 gives 0.51, about halfway from
    // block 0 to 1. Beyond the outer centres the edge block's value is held.
    const float fy = std::clamp((y + 0.5f) / block - 0.5f, 0.0f, static_cast<float>(bh - 1));
    const int y0 = static_cast<int>(fy), y1 = std::min(bh - 1, y0 + 1);
    const float wy = fy - y0;
    std::uint8_t* row = &copy.data[static_cast<std::size_t>(y) * copy.width];
    for (int x = 0; x < copy.width; ++x) {
      const float fx = std::clamp((x + 0.5f) / block - 0.5f, 0.0f, static_cast<float>(bw - 1));
      const int x0 = static_cast<int>(fx), x1 = std::min(bw - 1, x0 + 1);
      const float wx = fx - x0;
      const float g = (ground[y0 * bw + x0] * (1 - wx) + ground[y0 * bw + x1] * wx) * (1 - wy) +
                      (ground[y1 * bw + x0] * (1 - wx) + ground[y1 * bw + x1] * wx) * wy;
      // Print at 150 on ground 200 becomes 191. Pixels lighter than their ground would pass 255
      // and not fit a byte without the cap.
      row[x] = static_cast<std::uint8_t>(std::min(255.0f, row[x] * 255.0f / g));
    }
  }
  // Only after the division do shared percentiles make sense: before it, paper in shadow can be
  // darker than faded print in the light.
  stretch_contrast(copy);
}

}  // namespace avans::images
