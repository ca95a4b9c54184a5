/*
 * Script natives that build and transform 4x4 matrices kept in script arrays. ReadMatrix turns an
 * array into a Matrix4x4, the engine or a helper here computes the new matrix, and SetMatrix
 * writes it back through WriteMatrix into the array given first. Global Matrix natives use plain
 * decimals and radians, while the RSDK ones keep entries scaled by 256 and take 1024-step table
 * angles through Sin256 and Cos256. Shared shapes (CreateMatrix, ResetMatrix, MultiplyScaled,
 * RotateAxis256) are bound to their constant in the lists at the end. The diagonal sits at entries
 * 0, 5, 10 and 15, and translations are written to 3, 7 and 11.
 */
#include "Prelude.h"

#include "stdlib/MatrixNatives.h"

#include <cmath>

#include "core/math/Math.h"
#include "core/math/Matrix4x4.h"
#include "script/ScriptLock.h"
#include "script/ScriptManager.h"

namespace {

// ==== arrays as matrices ===========================================================================

float ElementAsDecimal(VMValue value) {
    // Decimal values are checked first, then integers are converted to float. Anything else, such
    // as a string or null, counts as 0.0.
    if (IsDecimalLike(value))
        return AsDecimalLike(value);
    if (IsIntegerLike(value))
        return (float)AsIntegerLike(value);
    return 0.0f;
}

void ReadMatrix(ObjArray* array, Matrix4x4* m) {
    // Exactly 16 elements are read: a 10-element array gives entries 10 to 15 as 0.0, and elements
    // past 16 are ignored.
    for (size_t i = 0; i < 16; i++)
        m->Values[i] = i < array->Values->size() ? ElementAsDecimal((*array->Values)[i]) : 0.0f;
}

void WriteMatrix(ObjArray* array, const Matrix4x4& m) {
    // Padding with decimal zeros keeps the 16 writes in bounds, and a longer array keeps its
    // elements past 16 unchanged.
    if (array->Values->size() < 16)
        array->Values->resize(16, DecimalVal(0.0f));
    for (size_t i = 0; i < 16; i++)
        (*array->Values)[i] = DecimalVal(m.Values[i]);
}

VMValue NewMatrixArray(const Matrix4x4& m) {
    // Creating the array needs the script lock. When the lock is not held, the creator returns
    // null and no matrix is made.
    ScriptLock lock;
    if (!lock.Held())
        return NullVal();
    ObjArray* array = NewArray();
    WriteMatrix(array, m);
    return ObjectVal(array);
}

Matrix4x4 Zero() {
    Matrix4x4 m;
    // Every entry is set explicitly, so nothing depends on what a default Matrix4x4 holds.
    for (float& value : m.Values)
        value = 0.0f;
    return m;
}

Matrix4x4 Diagonal(float x, float y, float z, float w) {
    Matrix4x4 m = Zero();
    m.Values[0] = x;
    m.Values[5] = y;
    m.Values[10] = z;
    m.Values[15] = w;
    return m;
}

Matrix4x4 Unit() {
    return Diagonal(1.0f, 1.0f, 1.0f, 1.0f);
}

Matrix4x4 Unit256() {
    // This is the identity in the 256 scale, where an entry of 256 stands for 1.
    return Diagonal(256.0f, 256.0f, 256.0f, 256.0f);
}

// The rotation of Matrix.Rotate from the sines and cosines of the three
// angles, each product of two divided by scale and of three by scale squared.
Matrix4x4 Rotation(float sx, float cx, float sy, float cy, float sz, float cz, float scale) {
    // two divides each product of two scaled sines or cosines, and three each product of three, so
    // the result keeps the scale. With scale 256 and all angles 0, sines are 0 and cosines 256,
    // and entry 0 becomes 256 * 256 / 256 = 256.
    float two = 1.0f / scale, three = two / scale;
    Matrix4x4 m = Zero();
    m.Values[0] = cy * cz * two + sx * sy * sz * three;
    m.Values[1] = -cx * sz * two;
    m.Values[2] = sx * cy * sz * three - sy * cz * two;
    m.Values[4] = cy * sz * two - sx * sy * cz * three;
    m.Values[5] = cx * cz * two;
    m.Values[6] = -(sx * cy * cz * three + sy * sz * two);
    m.Values[8] = cx * sy * two;
    // Entry 9 is the x sine on its own, already in the scale, with no division.
    m.Values[9] = sx;
    m.Values[10] = cx * cy * two;
    m.Values[15] = scale;
    return m;
}

// Sine and cosine of a 1024-step angle in the 256 scale.
float Sin256(int angle) {
    return Math::Sin1024(angle) / 4.0f;
}

float Cos256(int angle) {
    return Math::Cos1024(angle) / 4.0f;
}

// NaN and values past the int range give the smallest int, as elsewhere.
int Truncate(float value) {
    return Math::ToInt32(value);
}

// Checks the count and the array every setter writes into.
ObjArray* GetTarget(int argCount, VMValue* args, uint32_t threadID, int expected) {
    // Returns null when the count differs from expected or args[0] gives no array; every caller
    // stops there without writing.
    if (!LOCAL::CheckArgCount(argCount, expected, threadID))
        return nullptr;
    return LOCAL::GetArray(args, 0, threadID);
}

VMValue SetMatrix(ObjArray* array, const Matrix4x4& m) {
    // A null array writes nothing, and the native returns null either way.
    if (array)
        WriteMatrix(array, m);
    return NullVal();
}

// (): a new matrix.
VMValue CreateMatrix(int argCount, VMValue*, uint32_t threadID, Matrix4x4 (*make)()) {
    // No arguments are taken; make alone decides the content (Unit for Create, Zero for
    // Create256).
    if (!LOCAL::CheckArgCount(argCount, 0, threadID))
        return NullVal();
    return NewMatrixArray(make());
}

// (m): m becomes the matrix made.
VMValue ResetMatrix(int argCount, VMValue* args, uint32_t threadID, Matrix4x4 (*make)()) {
    // When GetTarget gives null, make() still runs but SetMatrix writes nothing.
    return SetMatrix(GetTarget(argCount, args, threadID, 1), make());
}

// (out, a, b): out may be a or b; the product is divided by divisor.
VMValue MultiplyScaled(int argCount, VMValue* args, uint32_t threadID, int divisor) {
    // divisor is the bound constant 1 or 256. With 256, the product of two entries of 256 (65536)
    // comes back to 256, keeping the scale.
    float scale = 1.0f / (float)divisor;
    ObjArray* out = GetTarget(argCount, args, threadID, 3);
    if (!out)
        return NullVal();
    ObjArray* a = LOCAL::GetArray(args, 1, threadID);
    ObjArray* b = LOCAL::GetArray(args, 2, threadID);
    if (!a || !b)
        return NullVal();
    // Both inputs are copied into locals before out is written, which is why out may be a or b.
    Matrix4x4 left, right, product;
    ReadMatrix(a, &left);
    ReadMatrix(b, &right);
    Matrix4x4::Multiply(&product, &left, &right);
    for (float& value : product.Values)
        value *= scale;
    return SetMatrix(out, product);
}

// A turn about one axis in 1024ths of a turn, scaled by 256: the axis
// keeps 256 on the diagonal and the other two take the cosine; two entries
// take the sine, one of them negated.
struct AxisTurn {
    // 0, 1 or 2: the diagonal entry that keeps 256.
    int Axis;
    // The entry that takes -sin.
    int Negated;
    // The entry that takes sin.
    int Plain;
};

constexpr AxisTurn TurnX{0, 6, 9};
constexpr AxisTurn TurnY{1, 2, 8};
// For the z turn, entries 0 and 5 take the cosine, 10 and 15 keep 256, entry 4 takes -sin and
// entry 1 takes sin.
constexpr AxisTurn TurnZ{2, 4, 1};

// (m, angle).
VMValue RotateAxis256(int argCount, VMValue* args, uint32_t threadID, const AxisTurn* turn) {
    ObjArray* array = GetTarget(argCount, args, threadID, 2);
    if (!array)
        return NullVal();
    // The angle is read as a decimal and truncated toward zero, so 2.9 turns by 2 steps and -2.9
    // by -2.
    int angle = Truncate(LOCAL::GetDecimal(args, 1, threadID));
    float sn = Sin256(angle), cs = Cos256(angle);
    // Only the axis's own diagonal entry and entry 15 keep 256; the other two diagonal entries
    // take the cosine.
    Matrix4x4 m = Diagonal(turn->Axis == 0 ? 256.0f : cs, turn->Axis == 1 ? 256.0f : cs,
                           turn->Axis == 2 ? 256.0f : cs, 256.0f);
    m.Values[turn->Negated] = -sn;
    m.Values[turn->Plain] = sn;
    return SetMatrix(array, m);
}

// Reads the three numbers after the array.
void GetVector(VMValue* args, uint32_t threadID, float* x, float* y, float* z) {
    *x = LOCAL::GetDecimal(args, 1, threadID);
    *y = LOCAL::GetDecimal(args, 2, threadID);
    *z = LOCAL::GetDecimal(args, 3, threadID);
}

}  // namespace

// ==== Matrix =======================================================================================

VMValue Matrix_Perspective(int argCount, VMValue* args, uint32_t threadID) {
    ObjArray* array = GetTarget(argCount, args, threadID, 5);
    if (!array)
        return NullVal();
    float fov = LOCAL::GetDecimal(args, 1, threadID);
    float aspect = LOCAL::GetDecimal(args, 2, threadID);
    float near = LOCAL::GetDecimal(args, 3, threadID);
    float far = LOCAL::GetDecimal(args, 4, threadID);
    Matrix4x4 m;
    // Degrees become radians before Matrix4x4::Perspective, so a fov of 90 becomes pi/2.
    Matrix4x4::Perspective(&m, fov * (float)Math::Pi / 180.0f, aspect, near, far);
    return SetMatrix(array, m);
}

VMValue Matrix_Copy(int argCount, VMValue* args, uint32_t threadID) {
    ObjArray* destination = GetTarget(argCount, args, threadID, 2);
    if (!destination)
        return NullVal();
    ObjArray* source = LOCAL::GetArray(args, 1, threadID);
    if (!source)
        return NullVal();
    if (destination->Values->size() < 16)
        destination->Values->resize(16, DecimalVal(0.0f));
    for (size_t i = 0; i < 16; i++)
        (*destination->Values)[i] = i < source->Values->size() ? (*source->Values)[i] : DecimalVal(0.0f);
    return NullVal();
}

VMValue Matrix_Translate(int argCount, VMValue* args, uint32_t threadID) {
    // Four arguments are required; the fifth and sixth are optional and anything past them is
    // ignored. An absent reset or add counts as 0.
    if (!LOCAL::CheckAtLeastArgCount(argCount, 4, threadID))
        return NullVal();
    ObjArray* array = LOCAL::GetArray(args, 0, threadID);
    if (!array)
        return NullVal();
    float x, y, z;
    GetVector(args, threadID, &x, &y, &z);
    bool reset = argCount > 4 && LOCAL::GetInteger(args, 4, threadID) != 0;
    bool add = argCount > 5 && LOCAL::GetInteger(args, 5, threadID) != 0;
    // With reset the matrix starts from the plain identity rather than the array, so whatever the
    // array held is discarded.
    Matrix4x4 m = Diagonal(1.0f, 1.0f, 1.0f, 1.0f);
    if (!reset)
        ReadMatrix(array, &m);
    // Example: (m, 5, 0, 0, 0, 1) on a matrix with an x translation of 2 leaves 7 there; without
    // add it would be 5.
    if (add) {
        m.Values[3] += x;
        m.Values[7] += y;
        m.Values[11] += z;
    }
    else {
        m.Values[3] = x;
        m.Values[7] = y;
        m.Values[11] = z;
    }
    return SetMatrix(array, m);
}

VMValue Matrix_Scale(int argCount, VMValue* args, uint32_t threadID) {
    ObjArray* array = GetTarget(argCount, args, threadID, 4);
    if (!array)
        return NullVal();
    float x, y, z;
    GetVector(args, threadID, &x, &y, &z);
    // The whole matrix is overwritten, so any earlier rotation or translation in the array is
    // lost.
    return SetMatrix(array, Diagonal(x, y, z, 1.0f));
}

VMValue Matrix_Rotate(int argCount, VMValue* args, uint32_t threadID) {
    ObjArray* array = GetTarget(argCount, args, threadID, 4);
    if (!array)
        return NullVal();
    float x, y, z;
    GetVector(args, threadID, &x, &y, &z);
    // Angles are in radians, and a scale of 1 makes both divisors in Rotation equal to 1.
    Matrix4x4 m =
        Rotation(Math::Sin(x), Math::Cos(x), Math::Sin(y), Math::Cos(y), Math::Sin(z), Math::Cos(z), 1.0f);
    return SetMatrix(array, m);
}

// ==== RSDK.Matrix ==================================================================================

VMValue Matrix_Translate256(int argCount, VMValue* args, uint32_t threadID) {
    ObjArray* array = GetTarget(argCount, args, threadID, 5);
    if (!array)
        return NullVal();
    float x, y, z;
    GetVector(args, threadID, &x, &y, &z);
    // Unlike Translate, reset is required here and there is no add mode.
    bool reset = LOCAL::GetInteger(args, 4, threadID) != 0;
    Matrix4x4 m = Diagonal(256.0f, 256.0f, 256.0f, 256.0f);
    if (!reset)
        ReadMatrix(array, &m);
    // Each value is truncated, then divided by 256 in integers, which rounds toward zero: 300.7
    // gives 300 / 256 = 1, and -300 gives -1.
    m.Values[3] = (float)(Truncate(x) / 256);
    m.Values[7] = (float)(Truncate(y) / 256);
    m.Values[11] = (float)(Truncate(z) / 256);
    return SetMatrix(array, m);
}

VMValue Matrix_Scale256(int argCount, VMValue* args, uint32_t threadID) {
    ObjArray* array = GetTarget(argCount, args, threadID, 4);
    if (!array)
        return NullVal();
    float x, y, z;
    GetVector(args, threadID, &x, &y, &z);
    // Each component is truncated, so 512.9 scales by 512, and entry 15 keeps 256.
    return SetMatrix(array, Diagonal((float)Truncate(x), (float)Truncate(y), (float)Truncate(z), 256.0f));
}

VMValue Matrix_Rotate256(int argCount, VMValue* args, uint32_t threadID) {
    ObjArray* array = GetTarget(argCount, args, threadID, 4);
    if (!array)
        return NullVal();
    float x, y, z;
    GetVector(args, threadID, &x, &y, &z);
    // The three angles are truncated toward zero and read in 1024ths of a turn.
    int ax = Truncate(x), ay = Truncate(y), az = Truncate(z);
    return SetMatrix(array,
                     Rotation(Sin256(ax), Cos256(ax), Sin256(ay), Cos256(ay), Sin256(az), Cos256(az), 256.0f));
}

// ==== lists ========================================================================================

// Create makes a new identity, Create256 a new array of 16 zeroes.
NativeList MatrixNativeList() {
    // Multiply binds divisor 1, which leaves the product unscaled. Identity rewrites an existing
    // array instead of making a new one.
    static const NativeEntry natives[] = {
        {"Create", FamilyNative<CreateMatrix, Unit>},
        {"Identity", FamilyNative<ResetMatrix, Unit>},
        {"Perspective", Matrix_Perspective},
        {"Copy", Matrix_Copy},
        {"Multiply", FamilyNative<MultiplyScaled, 1>},
        {"Translate", Matrix_Translate},
        {"Scale", Matrix_Scale},
        {"Rotate", Matrix_Rotate},
    };
    return MakeNativeList(natives);
}

NativeList RSDKMatrixNativeList() {
    // Create256 starts from Zero, not from the 256 identity, and Multiply256 divides by 256 to
    // keep the scale.
    static const NativeEntry natives[] = {
        {"Create256", FamilyNative<CreateMatrix, Zero>},
        {"Identity256", FamilyNative<ResetMatrix, Unit256>},
        {"Multiply256", FamilyNative<MultiplyScaled, 256>},
        {"Translate256", Matrix_Translate256},
        {"Scale256", Matrix_Scale256},
        {"RotateX256", FamilyNative<RotateAxis256, &TurnX>},
        {"RotateY256", FamilyNative<RotateAxis256, &TurnY>},
        {"RotateZ256", FamilyNative<RotateAxis256, &TurnZ>},
        {"Rotate256", Matrix_Rotate256},
    };
    return MakeNativeList(natives);
}
