// The Draw3D natives that draw a sprite frame, recording into a 3D scene
// through the software renderer and drawn into its memory target: a frame
// that exists is drawn, one past the sprite's animations or frames is
// refused with the script error that names it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <SDL2/SDL_pixels.h>

#include "core/math/Matrix4x4.h"
#include "core/Memory.h"
#include "media/IModel.h"
#include "render/Enums3D.h"
#include "render/Graphics.h"
#include "render/ISprite.h"
#include "render/software/SoftwareRenderer.h"
#include "render/Texture.h"
#include "render/VertexBuffer.h"
#include "render/View.h"
#include "scene/ResourceType.h"
#include "scene/Scene.h"
#include "script/support/ScriptFixture.h"
#include "stdlib/Draw3DNatives.h"
#include "support/RecordingRenderer.h"
#include "support/SceneResources.h"

namespace {

const uint32_t Green = 0xFF30C060;

VMValue I(int value) {
    return IntegerVal(value);
}

VMValue D(float value) {
    return DecimalVal(value);
}

class Draw3DNativesTest : public ScriptTest {
protected:
    Texture* target = nullptr;
    Texture* sheet = nullptr;
    View view;
    int scene = -1;
    int sprite = -1;

    void SetUp() override {
        ScriptTest::SetUp();
        RecordingRenderer::Fill(&Graphics::Internal);
        Graphics::Init();
        SoftwareRenderer::SetGraphicsFunctions();
        target = Texture::New(SDL_PIXELFORMAT_ARGB8888, TEXTURE_ACCESS_TARGET, 64, 48);
        view.SetSize(64, 48);
        Graphics::CurrentView = &view;
        Graphics::CurrentRenderTarget = target;
        Graphics::GfxFunctions = &SoftwareRenderer::BackendFunctions;
        Graphics::SetBlendColor(1.0f, 1.0f, 1.0f, 1.0f);
        // Drawn orthographically under a projection that keeps view
        // coordinates: one unit a pixel around the view's centre.
        scene = Graphics::CreateScene3D(1);
        Scene3D& slot = Graphics::Scene3Ds[scene];
        slot.DrawMode = DrawMode_TEXTURED;
        Matrix4x4::Identity(&slot.ProjectionMatrix);
        slot.ProjectionMatrix.Values[15] = 1000.0f;
        slot.UseCustomProjection = true;
        Graphics::BindScene3D((uint32_t)scene);
        sprite = AddSprite();
        RecordingRenderer::Take();
    }
    void TearDown() override {
        Graphics::GfxFunctions = &Graphics::Internal;
        Graphics::DeleteScene3D((uint32_t)scene);
        Graphics::CurrentScene3D = -1;
        Graphics::CurrentRenderTarget = nullptr;
        Graphics::CurrentView = nullptr;
        FreeSceneResources();
        for (Texture* texture : {target, sheet}) {
            texture->Dispose();
            Memory::Free(texture);
        }
        Graphics::Dispose();
        ScriptTest::TearDown();
    }

    // One animation of two 8 x 6 frames on a green sheet of 16 x 6.
    int AddSprite() {
        sheet = Texture::New(SDL_PIXELFORMAT_ARGB8888, TEXTURE_ACCESS_STATIC, 16, 6);
        for (uint32_t i = 0; i < 16 * 6; i++)
            sheet->Pixels[i] = Green;
        ISprite* built = new ISprite();
        built->AddAnimation("Frames", 0, 0, 2);
        built->AddFrame(0, 1, 0, 0, 8, 6, 0, 0, 0);
        built->AddFrame(0, 1, 8, 0, 8, 6, 0, 0, 1);
        built->Spritesheets.push_back(sheet);
        ResourceType* entry = new ResourceType;
        entry->AsSprite = built;
        Scene::SpriteList.push_back(entry);
        return (int)Scene::SpriteList.size() - 1;
    }

    uint32_t Faces() const { return Graphics::Scene3Ds[scene].Buffer->FaceCount; }

    // Pixels of the sprite's colour once the scene is drawn.
    int GreenPixels() {
        for (uint32_t i = 0; i < target->Width * target->Height; i++)
            target->Pixels[i] = 0;
        Graphics::DrawScene3D((uint32_t)scene, DrawMode_ORTHOGRAPHIC);
        int count = 0;
        for (uint32_t i = 0; i < target->Width * target->Height; i++)
            count += (target->Pixels[i] | 0xFF000000) == Green;
        return count;
    }
};

// A native of the class by its script name.
NativeFn Native(const char* name) {
    NativeList list = Draw3DNativeList();
    for (size_t i = 0; i < list.Count; i++)
        if (std::string(list.Entries[i].Name) == name)
            return list.Entries[i].Function;
    return nullptr;
}

struct SpriteNative {
    const char* Name;
    // The arguments that draw the 8 x 6 frame at (-4, 3, 5).
    std::vector<VMValue> (*Arguments)(int sprite, int animation, int frame);
};

const SpriteNative SpriteNatives[] = {
    {"Sprite",
     [](int sprite, int animation, int frame) {
         return std::vector<VMValue>{I(sprite), I(animation), I(frame), D(-4), D(3), D(5), I(0), I(0)};
     }},
    {"SpritePart",
     [](int sprite, int animation, int frame) {
         return std::vector<VMValue>{I(sprite), I(animation), I(frame), D(-4), D(3), D(5),
                                     D(8),      D(0),         D(8),     D(6),  I(0), I(0)};
     }},
    {"SpritePoints",
     [](int sprite, int animation, int frame) {
         return std::vector<VMValue>{I(sprite), I(animation), I(frame), I(0),  I(0), D(-4), D(3),  D(5), D(4),
                                     D(3),      D(5),         D(4),     D(-3), D(5), D(-4), D(-3), D(5)};
     }},
};

// The polygons, rows of the Draw3D table: each counts the numbers its form
// needs, the textured ones read their image handle first, and a plain one
// adds its face to the scene.
TEST_F(Draw3DNativesTest, EveryPolygonFormCountsAndReadsItsArguments) {
    const struct {
        const char* Name;
        int Minimum;
        bool Textured;
    } natives[] = {
        {"Triangle", 9, false},
        {"Quad", 12, false},
        {"TriangleTextured", 10, true},
        {"QuadTextured", 13, true},
    };
    for (const auto& row : natives) {
        NativeFn native = Native(row.Name);
        ASSERT_NE(native, nullptr) << row.Name;
        std::vector<VMValue> args((size_t)row.Minimum - 1, D(1.0f));
        NewLog();
        native((int)args.size(), args.data(), 0);
        EXPECT_EQ(Count(NewLog(), "Expected at least " + std::to_string(row.Minimum) + " arguments but got " +
                                      std::to_string(row.Minimum - 1) + "."),
                  1)
            << row.Name;
        args.push_back(D(1.0f));
        if (row.Textured)
            args[0] = I(7);
        uint32_t faces = Faces();
        native((int)args.size(), args.data(), 0);
        if (row.Textured) {
            EXPECT_EQ(Count(NewLog(), "Image index \"7\" outside bounds of list."), 1) << row.Name;
            EXPECT_EQ(Faces(), faces) << row.Name;
        }
        else {
            EXPECT_EQ(NewLog().find("ERROR"), std::string::npos) << row.Name;
            EXPECT_EQ(Faces(), faces + 1) << row.Name;
        }
    }
}

TEST_F(Draw3DNativesTest, AFrameOfTheSpriteIsDrawnAndOnePastItsAnimationsOrFramesRefused) {
    for (const SpriteNative& native : SpriteNatives) {
        NativeFn draw = Native(native.Name);
        ASSERT_NE(draw, nullptr) << native.Name;
        Graphics::ClearScene3D((uint32_t)scene);
        NewLog();
        std::vector<VMValue> args = native.Arguments(sprite, 0, 1);
        draw((int)args.size(), args.data(), 0);
        EXPECT_EQ(Faces(), 1u) << native.Name;
        EXPECT_EQ(GreenPixels(), 8 * 6) << native.Name;
        EXPECT_EQ(NewLog().find("ERROR"), std::string::npos) << native.Name;

        struct Refused {
            int Animation, Frame;
            const char* Message;
        } refused[] = {
            {1, 0, "Animation 1 does not exist in sprite"},
            {-1, 0, "Animation -1 does not exist in sprite"},
            {0, 2, "Frame 2 in animation \"Frames\" does not exist in sprite"},
            {0, -1, "Frame -1 in animation \"Frames\" does not exist in sprite"},
        };
        for (const Refused& r : refused) {
            Graphics::ClearScene3D((uint32_t)scene);
            args = native.Arguments(sprite, r.Animation, r.Frame);
            draw((int)args.size(), args.data(), 0);
            EXPECT_EQ(Faces(), 0u) << native.Name << " " << r.Message;
            EXPECT_EQ(Count(NewLog(), r.Message), 1) << native.Name;
        }
    }
}

// Numbers past what a vertex holds, NaN, and parts that start left of the
// sheet are all converted with defined results; the undefined ones would
// stop a sanitized build.
TEST_F(Draw3DNativesTest, HugeAndNaNNumbersAndPartsLeftOfTheSheetConvertSafely) {
    const float nan = std::nanf(""), huge = 1e20f;
    NativeFn part = Native("SpritePart");
    std::vector<VMValue> args = {I(sprite), I(0), I(0), D(-4), D(3), D(5), D(-3), D(0), D(8), D(6), I(0), I(0)};
    part((int)args.size(), args.data(), 0);
    ASSERT_EQ(Faces(), 1u);
    // From three texels left of the 16-texel sheet to five right of its edge.
    const VertexBuffer* buffer = Graphics::Scene3Ds[scene].Buffer;
    std::vector<int64_t> us;
    for (uint32_t i = 0; i < buffer->VertexCount; i++)
        us.push_back(buffer->Vertices[i].UV.X);
    std::sort(us.begin(), us.end());
    EXPECT_EQ(us, (std::vector<int64_t>{-3 * 65536 / 16, -3 * 65536 / 16, 5 * 65536 / 16, 5 * 65536 / 16}));

    args = {I(sprite), I(0), I(0), D(nan), D(huge), D(-huge), I(0), I(0)};
    Native("Sprite")((int)args.size(), args.data(), 0);
    args = {I(sprite), I(0), I(0), D(0), D(0), D(5), D(nan), D(huge), D(-huge), D(nan), I(0), I(0)};
    part((int)args.size(), args.data(), 0);
    args = {D(nan), D(huge), D(5), D(-huge), D(0), D(nan), D(0), D(1), D(5)};
    Native("Triangle")((int)args.size(), args.data(), 0);

    ResourceType* entry = new ResourceType;
    entry->AsModel = new IModel();
    Scene::ModelList.push_back(entry);
    for (float frame : {nan, huge, -huge}) {
        args = {I((int)Scene::ModelList.size() - 1), I(0), D(frame), NullVal(), NullVal()};
        Native("Model")((int)args.size(), args.data(), 0);
    }
    delete entry->AsModel;
    delete entry;
    Scene::ModelList.clear();
    EXPECT_EQ(NewLog().find("ERROR"), std::string::npos);
}

}  // namespace
