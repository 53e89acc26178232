#pragma once
// The roots of the name spaces components live in: a form, and a frame (a
// component that is no form but holds the names of the controls placed on
// it the same way). Names are looked up, and translation keys and paths
// begin, at the nearest root.
namespace fw {

class TComponent;

// What a component that is no form implements to be a root.
class INameSpaceRoot {
public:
    INameSpaceRoot() = default;
    INameSpaceRoot(const INameSpaceRoot&) = delete;
    INameSpaceRoot& operator=(const INameSpaceRoot&) = delete;

protected:
    virtual ~INameSpaceRoot() = default;
};

// Whether component is a form or a frame; false for null.
bool IsFormOrFrame(const TComponent* component);

} // namespace fw
