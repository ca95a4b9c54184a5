/*
 * Exercises the natives behind arrays, maps, functions, strings and materials in two ways: direct
 * calls with an argument array, and small assembled functions that reach them through OP_INVOKE,
 * OP_GET_ELEMENT, OP_NEW and the property opcodes. Each test adds a fresh module to
 * ScriptManager::ModuleList, and assembled functions belong to it. Results are compared by printed
 * value and by logged text. NewLog returns what was logged since its previous call and starts a
 * new capture, so a call made beforehand clears older messages. TearDown frees scene resources
 * before the base fixture's teardown.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/hash/Murmur.h"
#include "media/Image.h"
#include "media/Material.h"
#include "render/ImageTexture.h"
#include "scene/ResourceType.h"
#include "scene/Scene.h"
#include "script/MethodClasses.h"
#include "script/support/Assembler.h"
#include "script/support/ScriptFixture.h"
#include "support/SceneResources.h"

namespace {

class MethodClassesTest : public ScriptTest {
protected:
    ObjModule* module = nullptr;

    void SetUp() override {
        ScriptTest::SetUp();
        module = NewModule();
        ScriptManager::ModuleList.push_back(module);
    }

    void TearDown() override {
        FreeSceneResources();
        ScriptTest::TearDown();
    }

    Assembler Function(const char* name) { return Assembler(name, 0, -1, module); }

    static VMValue Str(const char* text) { return ObjectVal(CopyString(text)); }

    static ObjArray* Array(std::initializer_list<VMValue> values) {
        ObjArray* array = NewArray();
        array->Values->assign(values);
        return array;
    }

    // A map filled the way scripts fill one: value under the key's hash and
    // a copy of the key text.
    static ObjMap* Map(std::initializer_list<std::pair<const char*, VMValue>> entries) {
        ObjMap* map = NewMap();
        for (const auto& entry : entries) {
            map->Values->Put(entry.first, entry.second);
            map->Keys->Put(entry.first, CopyMapKey(entry.first));
        }
        return map;
    }

    // A native receives the argument count, the argument array with the receiver as args[0], and a
    // thread id, here 0.
    static VMValue Call(NativeFn native, std::vector<VMValue> args) {
        return native((int)args.size(), args.data(), 0);
    }
};

// ==== arrays and maps ================================================================================

TEST_F(MethodClassesTest, ArraysIterateByIndex) {
    // An array iterator is the element index. Null starts at 0, and each index i below size - 1
    // gives i + 1. The last index, a negative index and INT32_MAX all give null, so iteration ends
    // instead of wrapping around.
    VMValue empty = ObjectVal(NewArray());
    VMValue three = ObjectVal(Array({Str("a"), Str("b"), Str("c")}));
    struct Case {
        VMValue Array;
        VMValue Iterator;
        VMValue Expected;
    } cases[] = {
        {empty, NullVal(), NullVal()},      {three, NullVal(), IntegerVal(0)}, {three, IntegerVal(0), IntegerVal(1)},
        {three, IntegerVal(1), IntegerVal(2)}, {three, IntegerVal(2), NullVal()}, {three, IntegerVal(-7), NullVal()},
        {three, IntegerVal(INT32_MAX), NullVal()},
    };
    for (const Case& c : cases) {
        VMValue next = Call(ArrayImpl::VM_Iterate, {c.Array, c.Iterator});
        EXPECT_TRUE(ScriptManager::ValuesEqual(next, c.Expected)) << PrintedValue(next);
    }
    EXPECT_EQ(PrintedValue(Call(ArrayImpl::VM_IteratorValue, {three, IntegerVal(1)})), "\"b\"");
    // Clears earlier messages so the next read holds only the out-of-bounds report for index 3.
    // The read after it then comes back empty.
    NewLog();
    EXPECT_TRUE(IsNull(Call(ArrayImpl::VM_IteratorValue, {three, IntegerVal(3)})));
    EXPECT_NE(NewLog().find("Index 3 is out of bounds of array of size 3."), std::string::npos);
    EXPECT_EQ(NewLog(), "");
}

TEST_F(MethodClassesTest, MapsGiveKeysAndIterateInInsertionOrder) {
    ObjMap* map = Map({{"b", IntegerVal(1)}, {"a", IntegerVal(2)}, {"c", IntegerVal(3)}});
    EXPECT_EQ(PrintedValue(Call(MapImpl::VM_GetKeys, {ObjectVal(map)})), "[\"b\",\"a\",\"c\"]");

    // The guard stops the walk after 10 steps, so an iterator that never turns null fails the test
    // instead of hanging it. The values 1, 2, 3 show iteration follows insertion order, as the
    // keys do.
    std::vector<int> visited;
    VMValue iterator = Call(MapImpl::VM_Iterate, {ObjectVal(map), NullVal()});
    for (int guard = 0; !IsNull(iterator) && guard < 10; guard++) {
        visited.push_back(AsInteger(Call(MapImpl::VM_IteratorValue, {ObjectVal(map), iterator})));
        iterator = Call(MapImpl::VM_Iterate, {ObjectVal(map), iterator});
    }
    EXPECT_EQ(visited, (std::vector<int>{1, 2, 3}));

    NewLog();
    // An iterator made from the hash of a key the map lacks ends iteration and reads null, with
    // nothing logged. An empty map gives null on the first call.
    VMValue absent = IntegerVal((int32_t)Murmur::EncryptString("zz"));
    EXPECT_TRUE(IsNull(Call(MapImpl::VM_Iterate, {ObjectVal(map), absent})));
    EXPECT_TRUE(IsNull(Call(MapImpl::VM_IteratorValue, {ObjectVal(map), absent})));
    EXPECT_TRUE(IsNull(Call(MapImpl::VM_Iterate, {ObjectVal(NewMap()), NullVal()})));
    EXPECT_EQ(NewLog(), "");
}

// The iteration protocol as foreach drives it: iterate with null, then with
// each result until null, and iteratorValue for each iterator.
TEST_F(MethodClassesTest, ScriptsIterateArraysAndMapsThroughTheMethods) {
    // Assembles the loop foreach runs: local 1 holds the total and local 2 the iterator.
    // OP_JUMP_IF_FALSE leaves the comparison on the stack, so both the exit path and the body path
    // pop it.
    auto sum = [&](VMValue container) {
        Assembler code = Function("sum");
        code.Integer(0);                                                      // local 1: total
        code.Constant(container).Op(OP_NULL).Invoke("iterate", 1);            // local 2: iterator
        int loop = code.Here();
        code.GetLocal(2).Op(OP_NULL).Op(OP_EQUAL);
        int done = code.JumpForward(OP_JUMP_IF_FALSE);
        code.Op(OP_POP);
        int exit = code.JumpForward(OP_JUMP);
        code.Patch(done);
        code.Op(OP_POP);
        // Adds container.iteratorValue(iterator) to the total. SetLocal leaves the stored value on
        // the stack, hence the OP_POP after each assignment.
        code.GetLocal(1).Constant(container).GetLocal(2).Invoke("iteratorValue", 1).Op(OP_ADD).SetLocal(1).Op(OP_POP);
        code.Constant(container).GetLocal(2).Invoke("iterate", 1).SetLocal(2).Op(OP_POP);
        code.JumpBack(loop);
        code.Patch(exit);
        code.GetLocal(1).Return();
        return AsInteger(Run(code.Finish()));
    };
    // 1 + 20 + 300 = 321 and 4 + 50 = 54. For the empty array the first iterate already returns
    // null, so the body never runs and the total stays 0.
    EXPECT_EQ(sum(ObjectVal(Array({IntegerVal(1), IntegerVal(20), IntegerVal(300)}))), 321);
    EXPECT_EQ(sum(ObjectVal(Map({{"x", IntegerVal(4)}, {"y", IntegerVal(50)}}))), 54);
    EXPECT_EQ(sum(ObjectVal(NewArray())), 0);
    EXPECT_EQ(Count(NewLog(), "ERROR"), 0);
}

// ==== functions and strings ============================================================================

TEST_F(MethodClassesTest, BindMakesABoundMethodThatCallsWithTheReceiver) {
    // The method returns local 0, the receiver, so a bound method called with no arguments yields
    // the value it was bound to.
    Assembler method = Function("self");
    method.GetLocal(0).Return();
    ObjFunction* function = method.Finish();

    Assembler code = Function("main");
    // bind takes the receiver as its one argument, and OP_CALL with 0 then calls the bound method,
    // which returns "me".
    code.Constant(ObjectVal(function)).String("me").Invoke("bind", 1).Op(OP_CALL).Byte(0).Return();
    EXPECT_EQ(PrintedValue(Run(code.Finish())), "\"me\"");

    VMValue bound = Call(FunctionImpl::VM_Bind, {ObjectVal(function), IntegerVal(3)});
    ASSERT_TRUE(IsBoundMethod(bound));
    EXPECT_EQ(AsBoundMethod(bound)->Method, function);
    EXPECT_EQ(AsInteger(AsBoundMethod(bound)->Receiver), 3);
    NewLog();
    // When the receiver is not a function, bind returns null and reports the type of argument 1.
    EXPECT_TRUE(IsNull(Call(FunctionImpl::VM_Bind, {IntegerVal(1), NullVal()})));
    EXPECT_NE(NewLog().find("Expected argument 1 to be of type Function instead of Integer."), std::string::npos);
}

TEST_F(MethodClassesTest, StringsIndexFromEitherEnd) {
    int linked = 0;
    VMValue abc = Str("abc");
    // A negative index counts from the end by adding the length: -3 + 3 = 0 gives "a". -4 + 3 = -1
    // is still out of range and is reported as -1. A decimal, even 1.0, and a linked integer are
    // refused rather than converted.
    struct Case {
        VMValue Index;
        const char* Result;
        const char* Error;
    } cases[] = {
        {IntegerVal(0), "\"a\"", nullptr},
        {IntegerVal(2), "\"c\"", nullptr},
        {IntegerVal(-1), "\"c\"", nullptr},
        {IntegerVal(-3), "\"a\"", nullptr},
        {IntegerVal(-4), "null", "Index -1 is out of bounds of string of length 3."},
        {IntegerVal(3), "null", "Index 3 is out of bounds of string of length 3."},
        {DecimalVal(1.0f), "null", "Cannot get value from array using non-Integer value as an index."},
        {LinkedIntegerVal(&linked), "null", "Cannot get value from array using non-Integer value as an index."},
    };
    NewLog();
    for (const Case& c : cases) {
        Assembler code = Function("index");
        code.Constant(abc).Constant(c.Index).Op(OP_GET_ELEMENT).Return();
        EXPECT_EQ(PrintedValue(Run(code.Finish())), c.Result);
        std::string log = NewLog();
        if (c.Error)
            EXPECT_NE(log.find(c.Error), std::string::npos) << c.Error;
        else
            EXPECT_EQ(log, "");
    }
    // Without a result the hook still answers and reports.
    EXPECT_TRUE(StringImpl::VM_ElementGet(AsObject(abc), IntegerVal(9), nullptr, 0));
    EXPECT_NE(NewLog().find("Index 9 is out of bounds"), std::string::npos);
}

TEST_F(MethodClassesTest, MissingArgumentsAreReportedAndNeverRead) {
    // Each native gets a count below what it needs. It checks the count, logs the mismatch and
    // returns null.
    VMValue args[2] = {ObjectVal(Array({IntegerVal(1)})), IntegerVal(0)};
    NewLog();
    EXPECT_TRUE(IsNull(ArrayImpl::VM_IteratorValue(1, args, 0)));
    EXPECT_TRUE(IsNull(MapImpl::VM_GetKeys(0, args, 0)));
    std::string log = NewLog();
    EXPECT_NE(log.find("Expected 2 arguments but got 1."), std::string::npos);
    EXPECT_NE(log.find("Expected 1 arguments but got 0."), std::string::npos);
    // Extra arguments are reported and the native goes on.
    VMValue extra[3] = {args[0], IntegerVal(0), IntegerVal(9)};
    // With 3 arguments, iteratorValue still reads index 0 of [1] and returns 1, after logging the
    // count.
    EXPECT_EQ(AsInteger(ArrayImpl::VM_IteratorValue(3, extra, 0)), 1);
    EXPECT_NE(NewLog().find("Expected 2 arguments but got 3."), std::string::npos);
}

// ==== materials ========================================================================================

TEST_F(MethodClassesTest, ScriptsMakeNamedMaterials) {
    // The global Material is the native class object, so OP_GET_GLOBAL followed by OP_NEW with one
    // argument constructs a material through it.
    ASSERT_EQ(ScriptManager::Globals->Get("Material").as.Object, MaterialImpl::Class);
    Assembler code = Function("make");
    code.OpHash(OP_GET_GLOBAL, "Material").String("Steel").OpByte(OP_NEW, 1).Return();
    VMValue object = Run(code.Finish());
    ASSERT_TRUE(IsObjectType(object, OBJ_MATERIAL));
    Material* material = AsMaterial(object)->EngineMaterial;
    ASSERT_NE(material, nullptr);
    EXPECT_STREQ(material->Name, "Steel");
    // One script object per material: the one the material was made with.
    EXPECT_EQ(material->Object, AsMaterial(object));
    // The list must hold only this material, so nothing left from another test may remain in it.
    ASSERT_EQ(Material::List.size(), 1u);
    EXPECT_EQ(Material::List[0], material);

    // A name that is not a string leaves the material unnamed.
    Assembler unnamed = Function("unnamed");
    unnamed.OpHash(OP_GET_GLOBAL, "Material").Integer(4).OpByte(OP_NEW, 1).Return();
    NewLog();
    VMValue other = Run(unnamed.Finish());
    EXPECT_EQ(AsMaterial(other)->EngineMaterial->Name, nullptr);
    EXPECT_NE(NewLog().find("Expected argument 2 to be of type String instead of Integer."), std::string::npos);
}

TEST_F(MethodClassesTest, MaterialPropertiesReadAndWriteTheMaterial) {
    // Create makes the script object together with the material, so material->Object can be used
    // at once.
    Material* material = Material::Create(strdup("Wood"));
    VMValue object = ObjectVal(material->Object);
    // get and set each assemble and run a one-off function. set returns the log of its own run, so
    // each write's messages are checked on their own.
    auto get = [&](const char* name) {
        Assembler code = Function("get");
        code.Constant(object).OpHash(OP_GET_PROPERTY, name).Return();
        return Run(code.Finish());
    };
    auto set = [&](const char* name, VMValue value) {
        Assembler code = Function("set");
        code.Constant(object).Constant(value).OpHash(OP_SET_PROPERTY, name).Op(OP_POP).Op(OP_NULL).Return();
        Run(code.Finish());
        return NewLog();
    };

    NewLog();
    EXPECT_EQ(PrintedValue(get("Name")), "\"Wood\"");
    // Colour channels start at 1.0. Blue selects index 2 and Alpha index 3, and an integer written
    // to a channel is stored as a decimal: 2 becomes 2.0f.
    EXPECT_EQ(PrintedValue(get("DiffuseRed")), "1.000000");
    EXPECT_EQ(set("SpecularBlue", DecimalVal(0.25f)), "");
    EXPECT_EQ(set("AmbientAlpha", IntegerVal(2)), "");
    EXPECT_EQ(material->ColorSpecular[2], 0.25f);
    EXPECT_EQ(material->ColorAmbient[3], 2.0f);
    EXPECT_EQ(AsDecimal(get("SpecularBlue")), 0.25f);

    // A string is refused with a type error and the channel keeps 1.0. Name can be read but not
    // written.
    EXPECT_NE(set("DiffuseRed", Str("x")).find("Expected value to be of type Decimal; value was of type String."),
              std::string::npos);
    EXPECT_EQ(material->ColorDiffuse[0], 1.0f);
    EXPECT_NE(set("Name", Str("Oak")).find("Field cannot be written to!"), std::string::npos);
    EXPECT_STREQ(material->Name, "Wood");

    // The name pointer is set aside and put back, so the material keeps its own string. A null
    // name reads back as null.
    char* name = material->Name;
    material->Name = nullptr;
    EXPECT_TRUE(IsNull(get("Name")));
    material->Name = name;
    // Unknown names are left to the interpreter.
    EXPECT_FALSE(MaterialImpl::VM_PropertyGet(material->Object, Murmur::EncryptString("Shininess"), nullptr, 0));
    // AmbientTexture is a known name, so the getter answers true even with no place to store a
    // result.
    EXPECT_TRUE(MaterialImpl::VM_PropertyGet(material->Object, MaterialImpl::Hash_AmbientTexture, nullptr, 0));

    // With the back-pointer cleared, both get and set fail and report the material as no longer
    // valid. The pointer is restored afterwards.
    material->Object->EngineMaterial = nullptr;
    VMValue result;
    EXPECT_FALSE(MaterialImpl::VM_PropertyGet(material->Object, MaterialImpl::Hash_DiffuseRed, &result, 0));
    EXPECT_FALSE(MaterialImpl::VM_PropertySet(material->Object, MaterialImpl::Hash_DiffuseRed, DecimalVal(0), 0));
    EXPECT_EQ(Count(NewLog(), "Material is no longer valid!"), 2);
    material->Object->EngineMaterial = material;
}

TEST_F(MethodClassesTest, MaterialTexturesTakeImagesFromTheSceneList) {
    // Texture slots are chosen by the hash of the slot name. An empty slot reads null, overwriting
    // the 0 placed in result.
    Material* material = Material::Create(nullptr);
    ObjMaterial* object = material->Object;
    uint32_t slot = MaterialImpl::Hash_DiffuseTexture;
    VMValue result = IntegerVal(0);
    ASSERT_TRUE(MaterialImpl::VM_PropertyGet(object, slot, &result, 0));
    EXPECT_TRUE(IsNull(result));

    NewLog();
    // With Scene::ImageList empty, every index is refused, yet the setter still answers true:
    // refusals are only logged.
    EXPECT_TRUE(MaterialImpl::VM_PropertySet(object, slot, IntegerVal(0), 0));
    EXPECT_NE(NewLog().find("Image index \"0\" is not valid!"), std::string::npos);

    Image* first = new Image("a.png");
    ImageTexture::Load(*first);
    first->ID = 1;
    Image* second = new Image("b.png");
    ImageTexture::Load(*second);
    second->ID = 2;
    // Entry 0 of the image list is null, a free slot, and the images sit at indices 1 and 2.
    Scene::ImageList = {nullptr, new ResourceType(), new ResourceType()};
    Scene::ImageList[1]->AsImage = first;
    Scene::ImageList[2]->AsImage = second;

    EXPECT_TRUE(MaterialImpl::VM_PropertySet(object, slot, IntegerVal(1), 0));
    EXPECT_EQ(material->TextureDiffuse, first);
    // Assigning adds one reference to the image. The count drops by one again when the slot is
    // cleared or takes another image.
    EXPECT_EQ(first->References, 2);
    MaterialImpl::VM_PropertyGet(object, slot, &result, 0);
    EXPECT_EQ(AsInteger(result), 1);
    // A decimal index is converted; the old image gives its reference back.
    EXPECT_TRUE(MaterialImpl::VM_PropertySet(object, slot, DecimalVal(2.0f), 0));
    EXPECT_EQ(material->TextureDiffuse, second);
    EXPECT_EQ(first->References, 1);
    EXPECT_EQ(second->References, 2);
    // Setting the image a slot holds keeps it.
    EXPECT_TRUE(MaterialImpl::VM_PropertySet(object, slot, IntegerVal(2), 0));
    EXPECT_EQ(second->References, 2);
    // A free slot and an index past the list are refused; the slot stays.
    EXPECT_TRUE(MaterialImpl::VM_PropertySet(object, slot, IntegerVal(0), 0));
    EXPECT_TRUE(MaterialImpl::VM_PropertySet(object, slot, IntegerVal(3), 0));
    EXPECT_EQ(Count(NewLog(), "is not valid!"), 2);
    EXPECT_EQ(material->TextureDiffuse, second);
    // Null empties the slot and gives its reference back, so second drops to 1.
    EXPECT_TRUE(MaterialImpl::VM_PropertySet(object, slot, NullVal(), 0));
    EXPECT_EQ(material->TextureDiffuse, nullptr);
    EXPECT_EQ(second->References, 1);

    // The last reference deletes the image (the sanitizer build checks it).
    EXPECT_TRUE(MaterialImpl::VM_PropertySet(object, MaterialImpl::Hash_AmbientTexture, IntegerVal(2), 0));
    // With the list entry cleared and TakeRef called, the null assignment below drops the last
    // reference to second.
    Scene::ImageList[2]->AsImage = nullptr;
    second->TakeRef();
    EXPECT_TRUE(MaterialImpl::VM_PropertySet(object, MaterialImpl::Hash_AmbientTexture, NullVal(), 0));
}

}  // namespace
