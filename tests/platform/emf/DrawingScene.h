#pragma once
// A page that uses every drawing call of the canvas, for comparing a recorded
// and replayed page with the same calls drawn directly.

#include "platform/emf/Canvas.h"

#include <QImage>

namespace lm::test {

constexpr int kSceneWidth = 640;
constexpr int kSceneHeight = 900;

QImage SamplePicture();
void DrawScene(TCanvas& c);

// Pixels whose colour differs by more than tolerance in any channel.
int CountDifferences(const QImage& a, const QImage& b, int tolerance = 40);
QImage WhiteImage(int width = kSceneWidth, int height = kSceneHeight);

} // namespace lm::test
