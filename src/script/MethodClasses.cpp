#include "Prelude.h"

#include "script/MethodClasses.h"

#include "core/Murmur.h"
#include "script/ScriptManager.h"
#include "script/Types.h"

ObjClass* ArrayImpl::Class = nullptr;
ObjClass* MapImpl::Class = nullptr;
ObjClass* FunctionImpl::Class = nullptr;
ObjClass* StringImpl::Class = nullptr;
ObjClass* MaterialImpl::Class = nullptr;

namespace {

// A named method class, listed among the collector's roots.
ObjClass* MakeImplClass(const char* name) {
    ObjClass* klass = NewClass(Murmur::EncryptString(name));
    klass->Name = CopyString(name);
    ScriptManager::ClassImplList.push_back(klass);
    return klass;
}

}  // namespace

void ArrayImpl::Init() {
    Class = MakeImplClass("$$ArrayImpl");
}

void MapImpl::Init() {
    Class = MakeImplClass("$$MapImpl");
}

void FunctionImpl::Init() {
    Class = MakeImplClass("$$FunctionImpl");
}

void StringImpl::Init() {
    Class = MakeImplClass("$$StringImpl");
}

void MaterialImpl::Init() {
    Class = MakeImplClass("Material");
    ScriptManager::Globals->Put(Class->Hash, ObjectVal(Class));
}
