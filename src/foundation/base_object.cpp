/*
 * Gives the root class a Serialize that leaves the archive untouched.
 */
#include "foundation/base_object.h"

void BaseObject::Serialize(Archive&) {}

BaseObject::~BaseObject() = default;
