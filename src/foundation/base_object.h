// The root of the object model: every container can serialise itself to an Archive.
#pragma once

class Archive;

class BaseObject {
public:
    BaseObject() = default;
    BaseObject(const BaseObject&) = delete;
    BaseObject& operator=(const BaseObject&) = delete;
    virtual void Serialize(Archive& archive);
    virtual ~BaseObject();
};
