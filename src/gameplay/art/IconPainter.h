/*
 * Stateless painters that draw over whatever the caller's image already holds, so a background
 * must be painted before its icon. Those taking one colour after the radius match the callback of
 * FramePainter::SettingsRow and can be passed to it directly; Diamond, Coin, Gift and Star have
 * other signatures and need a wrapper.
 */
#pragma once

#include "platform/engine/Math.h"
#include "platform/render/Image.h"

namespace tovo {

// Flat, friendly icons, each painted into the square of half-size `r` around `c` so
// the same drawing serves a standalone icon and the badge on a settings row.
class IconPainter {
 public:
  // Only the label takes the colour given; the vinyl stays dark.
  static void Disc(engine::Image& img, engine::Vector2 c, float r, engine::Color label);
  static void Diamond(engine::Image& img, engine::Vector2 c, float r);
  static void Video(engine::Image& img, engine::Vector2 c, float r, engine::Color color);
  static void Note(engine::Image& img, engine::Vector2 c, float r, engine::Color color);
  static void FolderPlus(engine::Image& img, engine::Vector2 c, float r, engine::Color color);
  // The rim is a larger star under the fill, not a stroke.
  static void Star(engine::Image& img, engine::Vector2 c, float r, engine::Color fill, engine::Color rim);
  static void Coin(engine::Image& img, engine::Vector2 c, float r);
  static void Gift(engine::Image& img, engine::Vector2 c, float r);
  // The hub is painted in a fixed dark ink, not left transparent.
  static void Gear(engine::Image& img, engine::Vector2 c, float r, engine::Color color);
  static void Close(engine::Image& img, engine::Vector2 c, float r, engine::Color color);
  static void Play(engine::Image& img, engine::Vector2 c, float r, engine::Color color);
  static void Globe(engine::Image& img, engine::Vector2 c, float r, engine::Color color);
  static void Speaker(engine::Image& img, engine::Vector2 c, float r, engine::Color color);
  static void Heart(engine::Image& img, engine::Vector2 c, float r, engine::Color color);
  static void Share(engine::Image& img, engine::Vector2 c, float r, engine::Color color);
  static void Bell(engine::Image& img, engine::Vector2 c, float r, engine::Color color);
};

}  // namespace tovo
