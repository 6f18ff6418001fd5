// The seven shapes, the quarter-turn rule, the fit test and sideways column stepping.
#pragma once

#include <cstdint>

struct Dot {
    int32_t x;
    int32_t y;
};

constexpr int SHAPE_COUNT = 7;
constexpr int SHAPE_DOTS = 4;

constexpr int32_t SHAPE_I = 0;
constexpr int32_t SHAPE_L = 1;
constexpr int32_t SHAPE_J = 2;
constexpr int32_t SHAPE_T = 3;
constexpr int32_t SHAPE_S = 4;
constexpr int32_t SHAPE_Z = 5;
constexpr int32_t SHAPE_O = 6;

extern Dot ShapeTable[SHAPE_COUNT][SHAPE_DOTS];

void InitShapes();
Dot TurnDot(int shapeIndex, int dotIndex, int turns);
int PieceFits(int x, int y, int turns);
void ShiftPiece(int delta);
void FollowPointer();
