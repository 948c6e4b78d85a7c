// The JSON bundle. Members of the wrong JSON type count as missing, so a
// document of any shape reads safely; counts never reserve much more than
// the document's arrays hold, and the document itself is bounded in bytes
// and in values.
#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include <algorithm>
#include <cstdlib>

#include "tessel/3d/bundle3d.h"
#include "tessel/3d/internal/bundle3d_json_document.h"
#include "tessel/core/file_utils.h"
#include "tessel/core/log.h"

namespace tessel {
namespace {

using JValue = rapidjson::Value;

// Wrap mode given to textures of the old material forms, which state none.
constexpr uint32_t kGLClampToEdge = 33071;

// A parsed document costs about 16 bytes per value (up to 40 while an array
// is being read) on top of its text; these caps, far above real models, keep
// a text bundle's memory bounded whatever the file holds.
constexpr int64_t kMaxJsonBytes = 32 << 20;
// Keys are counted as values too, so each object member costs two.
constexpr size_t kMaxJsonValues = 2'000'000;

// Old meshes state their value counts apart from their arrays. Values the
// arrays lack are zero-filled, but only this far beyond them, so that a count
// alone cannot make a large allocation.
constexpr int64_t kMaxZeroFilledValues = 1 << 16;

// Hands the parser's events on to the document, and stops the parse once
// the document would hold more than kMaxJsonValues values.
class BoundedDocumentHandler {
public:
    // Counts every event that opens or holds a value, keys included, and forwards it to the
    // document only while within the cap.
    explicit BoundedDocumentHandler(rapidjson::Document& document) : _document(document) {}
    // True once the cap was passed, so the caller can tell a stopped parse from a syntax error.
    bool overLimit() const { return _values > kMaxJsonValues; }

    bool Null() { return counted() && _document.Null(); }
    bool Bool(bool b) { return counted() && _document.Bool(b); }
    bool Int(int i) { return counted() && _document.Int(i); }
    bool Uint(unsigned i) { return counted() && _document.Uint(i); }
    bool Int64(int64_t i) { return counted() && _document.Int64(i); }
    bool Uint64(uint64_t i) { return counted() && _document.Uint64(i); }
    bool Double(double d) { return counted() && _document.Double(d); }
    bool RawNumber(const char* s, rapidjson::SizeType n, bool copy) {
        return counted() && _document.RawNumber(s, n, copy);
    }
    bool String(const char* s, rapidjson::SizeType n, bool copy) { return counted() && _document.String(s, n, copy); }
    bool Key(const char* s, rapidjson::SizeType n, bool copy) { return counted() && _document.Key(s, n, copy); }
    bool StartObject() { return counted() && _document.StartObject(); }
    // Closing events are not counted: the value they close was counted when it opened.
    bool EndObject(rapidjson::SizeType members) { return _document.EndObject(members); }
    bool StartArray() { return counted() && _document.StartArray(); }
    bool EndArray(rapidjson::SizeType elements) { return _document.EndArray(elements); }

private:
    // Counts first and compares after, so value kMaxJsonValues + 1 is the first refused; a false
    // return makes the reader stop the parse.
    bool counted() { return ++_values <= kMaxJsonValues; }

    rapidjson::Document& _document;
    size_t _values = 0;
};

// Parses the NUL-terminated text in place into the document it is handed.
struct InsituParse {
    // text must outlive the document, since in-place strings point into it.
    explicit InsituParse(char* t) : text(t) {}

    char* text;
    rapidjson::ParseResult result;
    bool overLimit = false;

    // Document::Populate calls this with the document as the handler and keeps the built value
    // only on a true return; the result and the cap flag stay here for the caller.
    bool operator()(rapidjson::Document& document) {
        BoundedDocumentHandler handler(document);
        rapidjson::InsituStringStream stream(text);
        rapidjson::Reader reader;
        // Iterative: nesting in the file never deepens the call stack.
        result = reader.Parse<rapidjson::kParseInsituFlag | rapidjson::kParseIterativeFlag>(stream, handler);
        overLimit = handler.overLimit();
        return !result.IsError();
    }
};

// A non-object or a missing name gives null, so lookups can be chained on values of any type.
const JValue* member(const JValue& object, const char* name) {
    if (!object.IsObject()) return nullptr;
    const auto it = object.FindMember(name);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

const JValue* arrayMember(const JValue& object, const char* name) {
    const JValue* value = member(object, name);
    return value && value->IsArray() ? value : nullptr;
}

// Element 0 of an array member, when it is an object.
const JValue* firstObject(const JValue& object, const char* name) {
    // Null when the member is not an array, is empty, or starts with a non-object.
    const JValue* array = arrayMember(object, name);
    if (!array || array->Empty() || !(*array)[0].IsObject()) return nullptr;
    return &(*array)[0];
}

// Uses the stored length, so embedded NUL bytes are kept; non-strings read as empty.
std::string stringMember(const JValue& object, const char* name) {
    const JValue* value = member(object, name);
    return value && value->IsString() ? std::string(value->GetString(), value->GetStringLength()) : std::string();
}

// Any non-number reads as 0; doubles are narrowed to float.
float toFloat(const JValue& value) { return value.IsNumber() ? static_cast<float>(value.GetDouble()) : 0.0f; }

float floatMember(const JValue& object, const char* name) {
    const JValue* value = member(object, name);
    return value ? toFloat(*value) : 0.0f;
}

// An integer as a 32-bit signed value (larger ones keep their low bits).
bool toInt(const JValue& value, int64_t& out) {
    // Signed 64-bit values come back whole. Only values above INT64_MAX reach the unsigned branch,
    // and they are cut to their low 32 bits: 18446744073709551615 becomes 4294967295. Numbers
    // rapidjson holds only as doubles, such as 1.5, are refused.
    if (value.IsInt64()) {
        out = value.GetInt64();
        return true;
    }
    if (value.IsUint64()) {
        out = static_cast<int64_t>(value.GetUint64() & 0xFFFFFFFFu);
        return true;
    }
    return false;
}

// Keeps the low 32 bits as a signed value: 5000000000 becomes 705032704 and 4294967295 becomes -1.
// Missing or non-integer members give 0.
int32_t intMember(const JValue& object, const char* name) {
    const JValue* value = member(object, name);
    int64_t v = 0;
    if (!value || !toInt(*value, v)) return 0;
    return static_cast<int32_t>(static_cast<uint32_t>(v & 0xFFFFFFFF));
}

// Low 16 bits: 65537 becomes 1 and -1 becomes 65535; non-integers give index 0.
uint16_t toIndex(const JValue& value) {
    int64_t v = 0;
    return toInt(value, v) ? static_cast<uint16_t>(v & 0xFFFF) : 0;
}

// Up to 16 numbers onto the identity; other elements are ignored.
Mat4 matrixMember(const JValue& object, const char* name) {
    // Element i lands in m.m[i]. A non-number element leaves that slot as on the identity, and a
    // missing or short array keeps the remaining slots too.
    Mat4 m;
    const JValue* array = arrayMember(object, name);
    if (!array) return m;
    const rapidjson::SizeType n = array->Size() < 16 ? array->Size() : 16;
    for (rapidjson::SizeType i = 0; i < n; ++i) {
        if ((*array)[i].IsNumber()) m.m[i] = toFloat((*array)[i]);
    }
    return m;
}

// An array member of at least n numbers.
bool numbersMember(const JValue& object, const char* name, float* out, rapidjson::SizeType n) {
    // Extra elements are ignored and elements that are not numbers read as 0, so only the length
    // is checked.
    const JValue* array = arrayMember(object, name);
    if (!array || array->Size() < n) return false;
    for (rapidjson::SizeType i = 0; i < n; ++i) out[i] = toFloat((*array)[i]);
    return true;
}

// A mesh without an attributes array passes with an empty layout, and unknown type or attribute
// words are kept as 0 and -1. The count is tested before anything is pushed; byteSize and
// attributeCount are set only after the layout checks, so size * 4 stays within int (at most 65536
// * 4). On failure out keeps what was pushed, and callers drop the mesh.
bool readAttributes(const JValue& mesh, MeshData& out) {
    const JValue* attributes = arrayMember(mesh, "attributes");
    if (!attributes) return true;
    if (!MeshData::checkAttributeCount(attributes->Size())) return false;
    for (const JValue& a : attributes->GetArray()) {
        MeshVertexAttribute attribute;
        attribute.size = intMember(a, "size");
        attribute.type = parseGLType(stringMember(a, "type"));
        attribute.attribute = parseVertexAttribute(stringMember(a, "attribute"));
        out.attributes.push_back(attribute);
    }
    if (!out.checkLayoutLimits()) return false;
    for (MeshVertexAttribute& attribute : out.attributes) attribute.byteSize = attribute.size * 4;
    out.attributeCount = static_cast<int32_t>(out.attributes.size());
    return true;
}

// Exact string match against any of the listed versions.
bool isVersion(const std::string& version, std::initializer_list<const char*> versions) {
    for (const char* v : versions) {
        if (version == v) return true;
    }
    return false;
}

}  // namespace

// _json is assigned only at the end, after every check has passed, and each loader below returns
// false while _json is null.
bool Bundle3D::loadJson(const std::string& path) {
    clear();
    // The stated size is checked before reading, so an oversized file is refused without being
    // loaded.
    if (FileUtils::getInstance()->getFileSize(path) > kMaxJsonBytes) {
        log("Bundle3D: %s is refused: a text bundle larger than %lld bytes", path.c_str(),
            static_cast<long long>(kMaxJsonBytes));
        return false;
    }
    Data data = FileUtils::getInstance()->getDataFromFile(path);
    // The bytes actually read are checked again, since they need not match the size stated
    // beforehand.
    if (data.getSize() > kMaxJsonBytes) {
        log("Bundle3D: %s is refused: a text bundle larger than %lld bytes", path.c_str(),
            static_cast<long long>(kMaxJsonBytes));
        return false;
    }
    auto json = std::make_unique<JsonDocument>();
    // The in-place parse needs a terminating NUL: the read block grows by
    // that byte (in place as a rule) instead of being copied.
    ssize_t size = 0;
    unsigned char* bytes = data.takeBuffer(&size);
    // A negative size is taken as empty, so realloc still gets one byte for the NUL.
    if (size < 0) size = 0;
    char* text = static_cast<char*>(std::realloc(bytes, static_cast<size_t>(size) + 1));
    // When realloc fails the old block stays allocated, so it is freed here.
    if (!text) {
        std::free(bytes);
        log("Bundle3D: no memory for %s", path.c_str());
        return false;
    }
    text[size] = '\0';
    // The document's strings will point into text, so the JsonDocument that owns the document owns
    // text too.
    json->text.reset(text);
    InsituParse parse(text);
    json->document.Populate(parse);
    // Checked before the parse error, because stopping at the cap also shows up as a parse error
    // and this message names the real cause.
    if (parse.overLimit) {
        log("Bundle3D: %s is refused: more than %zu JSON values", path.c_str(), kMaxJsonValues);
        clear();
        return false;
    }
    if (parse.result.IsError()) {
        log("Bundle3D: %s does not parse (%s)", path.c_str(), rapidjson::GetParseError_En(parse.result.Code()));
        clear();
        return false;
    }
    const JValue* version = member(json->document, "version");
    // An array version reads as 1.2, a string version is taken as written, and anything else
    // leaves the version empty, which matches none of the version lists below.
    if (version && version->IsArray()) {
        _version = "1.2";
    } else {
        _version = version && version->IsString() ? version->GetString() : "";
    }
    _json = std::move(json);
    return true;
}

// Reads the old single-mesh form into one mesh of one part: the attributes of mesh's first object,
// then the vertices, indices and stated counts of that object's first body. On false nothing is
// added to meshdatas.
bool Bundle3D::loadMeshDataJsonOld(MeshDatas& meshdatas) {
    if (!_json) return false;
    const JValue* meshValue = firstObject(_json->document, "mesh");
    const JValue* body = meshValue ? firstObject(*meshValue, "body") : nullptr;
    if (!body) return false;
    auto mesh = std::make_unique<MeshData>();
    if (!readAttributes(*meshValue, *mesh)) return false;

    const JValue* vertices = arrayMember(*body, "vertices");
    const JValue* indices = arrayMember(*body, "indices");
    const int32_t vertexSize = intMember(*body, "vertexsize");
    const int32_t indexCount = intMember(*body, "indexnum");
    // An absent array counts as holding 0 values.
    const auto held = [](const JValue* array) { return array ? static_cast<int64_t>(array->Size()) : int64_t{0}; };
    const auto withinReach = [&held](const JValue* array, int32_t count) {
        // A count is accepted in 0..held + 65536. With 30 vertex values, vertexsize 40 gives 10
        // zero-filled floats, while 70000 is refused.
        return count >= 0 && count <= held(array) + kMaxZeroFilledValues;
    };
    if (!withinReach(vertices, vertexSize) || !withinReach(indices, indexCount)) {
        log("Bundle3D: old mesh counts %d and %d are refused: more than %lld beyond its arrays", vertexSize,
            indexCount, static_cast<long long>(kMaxZeroFilledValues));
        return false;
    }
    if (vertexSize > held(vertices) || indexCount > held(indices)) {
        log("Bundle3D: old mesh counts %d and %d exceed its arrays; the missing values are 0", vertexSize,
            indexCount);
    }
    mesh->vertexFloatCount = vertexSize;
    mesh->vertices.assign(static_cast<size_t>(vertexSize), 0.0f);
    // Copies only the values both the count and the array cover. Values past the count are
    // ignored, and a null array gives 0 here, so it is never read.
    const int64_t vertexValues = std::min<int64_t>(vertexSize, held(vertices));
    for (int64_t i = 0; i < vertexValues; ++i) {
        mesh->vertices[i] = toFloat((*vertices)[static_cast<rapidjson::SizeType>(i)]);
    }
    std::vector<uint16_t> part(static_cast<size_t>(indexCount), 0);
    const int64_t indexValues = std::min<int64_t>(indexCount, held(indices));
    for (int64_t i = 0; i < indexValues; ++i) part[i] = toIndex((*indices)[static_cast<rapidjson::SizeType>(i)]);
    // The box comes from the zero-filled buffer and this part's indices, with the stride from the
    // attribute sizes (0 when the layout is empty).
    mesh->partBoxes.push_back(calculateAABB(mesh->vertices, mesh->getPerVertexSize(), part));
    mesh->partIndices.push_back(std::move(part));
    mesh->partCount = 1;
    meshdatas.meshes.push_back(std::move(mesh));
    return true;
}

// Reads each element of meshes into its own MeshData; a missing meshes array is no error and adds
// nothing. A mesh whose attributes break the limits empties meshdatas entirely, meshes the caller
// already had included. Non-object elements read as meshes with no data.
bool Bundle3D::loadMeshDatasJson(MeshDatas& meshdatas) {
    if (!_json) return false;
    const JValue* meshes = arrayMember(_json->document, "meshes");
    if (!meshes) return true;
    for (const JValue& meshValue : meshes->GetArray()) {
        auto mesh = std::make_unique<MeshData>();
        if (!readAttributes(meshValue, *mesh)) {
            meshdatas.resetData();
            return false;
        }
        if (const JValue* vertices = arrayMember(meshValue, "vertices")) {
            // Reserving the array's size bounds the allocation by what the document holds.
            mesh->vertices.reserve(vertices->Size());
            for (const JValue& v : vertices->GetArray()) mesh->vertices.push_back(toFloat(v));
        }
        mesh->vertexFloatCount = static_cast<int32_t>(mesh->vertices.size());
        // The stride is fixed once per mesh, before its parts, since the layout no longer changes.
        const int stride = mesh->getPerVertexSize();
        if (const JValue* parts = arrayMember(meshValue, "parts")) {
            for (const JValue& partValue : parts->GetArray()) {
                // partIds, partIndices and partBoxes each grow by one entry per part, so they stay
                // parallel by index, and partCount follows their size.
                mesh->partIds.push_back(stringMember(partValue, "id"));
                std::vector<uint16_t> part;
                if (const JValue* indices = arrayMember(partValue, "indices")) {
                    part.reserve(indices->Size());
                    for (const JValue& i : indices->GetArray()) part.push_back(toIndex(i));
                }
                const JValue* box = arrayMember(partValue, "aabb");
                // A stored box is used only when it has exactly six numbers; otherwise it is
                // computed from the vertices and this part's indices.
                bool stored = box && box->Size() == 6;
                for (rapidjson::SizeType i = 0; stored && i < 6; ++i) stored = (*box)[i].IsNumber();
                if (stored) {
                    float b[6];
                    // The return is ignored because the six numbers were just verified.
                    numbersMember(partValue, "aabb", b, 6);
                    mesh->partBoxes.emplace_back(Vec3(b[0], b[1], b[2]), Vec3(b[3], b[4], b[5]));
                } else {
                    mesh->partBoxes.push_back(calculateAABB(mesh->vertices, stride, part));
                }
                mesh->partIndices.push_back(std::move(part));
                mesh->partCount = static_cast<int32_t>(mesh->partIndices.size());
            }
        }
        meshdatas.meshes.push_back(std::move(mesh));
    }
    return true;
}

namespace {

// An empty name stays empty rather than becoming the bare directory.
TextureData diffuseTexture(const std::string& directory, const std::string& name) {
    TextureData texture;
    texture.filename = name.empty() ? name : directory + name;
    texture.usage = TextureUsage::DIFFUSE;
    // The old forms name no wrap mode; edges clamp as in the other readers.
    texture.wrapS = kGLClampToEdge;
    texture.wrapT = kGLClampToEdge;
    return texture;
}

}  // namespace

// Reads only the first element's first base object. With no base it returns true and adds no
// material, while a missing material array gives false.
bool Bundle3D::loadMaterialDataJsonOld(MaterialDatas& materials) {
    if (!_json) return false;
    const JValue* material = arrayMember(_json->document, "material");
    if (!material) return false;
    const JValue* first = material->Empty() ? nullptr : &(*material)[0];
    const JValue* base = first ? firstObject(*first, "base") : nullptr;
    if (base) {
        MaterialData data;
        data.textures.push_back(diffuseTexture(_modelPath, stringMember(*base, "filename")));
        materials.materials.push_back(std::move(data));
    }
    return true;
}

// Gathers every element whose textures member is a string into one material with an empty id,
// which is added even when no element qualifies.
bool Bundle3D::loadMaterialsJsonOld(MaterialDatas& materials) {
    if (!_json) return false;
    const JValue* material = arrayMember(_json->document, "material");
    if (!material) return false;
    MaterialData data;
    for (const JValue& element : material->GetArray()) {
        const JValue* textures = member(element, "textures");
        if (!textures || !textures->IsString()) continue;
        data.textures.push_back(diffuseTexture(_modelPath, textures->GetString()));
    }
    materials.materials.push_back(std::move(data));
    return true;
}

// One MaterialData per element, in file order. Unknown type words give UNKNOWN and unknown wrap
// words give 0, and filenames get the model directory prefixed unless empty.
bool Bundle3D::loadMaterialsJson(MaterialDatas& materials) {
    if (!_json) return false;
    const JValue* list = arrayMember(_json->document, "materials");
    if (!list) return false;
    for (const JValue& m : list->GetArray()) {
        MaterialData data;
        data.id = stringMember(m, "id");
        if (const JValue* textures = arrayMember(m, "textures")) {
            for (const JValue& t : textures->GetArray()) {
                TextureData texture;
                const std::string filename = stringMember(t, "filename");
                texture.filename = filename.empty() ? filename : _modelPath + filename;
                texture.usage = parseTextureUsage(stringMember(t, "type"));
                texture.wrapS = parseGLType(stringMember(t, "wrapModeU"));
                texture.wrapT = parseGLType(stringMember(t, "wrapModeV"));
                data.textures.push_back(std::move(texture));
            }
        }
        materials.materials.push_back(std::move(data));
    }
    return true;
}

namespace {

struct JsonNodeReader {
    bool transformsFollowSkin;  // versions that give skinned and lone nodes the identity
    // Set when the document has exactly one top-level node, and applied to every node beneath it.
    bool singleSprite;

    // Builds a node and its subtree, one call per level, and refuses anything past kMaxNodeDepth.
    // A non-object, a part lacking meshpartid or materialid, or a bone whose node is not a string
    // gives null, and the half-built node is freed with its subtree.
    std::unique_ptr<NodeData> read(const JValue& value, int depth) const {
        if (!value.IsObject()) return nullptr;
        if (depth > Bundle3D::kMaxNodeDepth) {
            log("Bundle3D: nodes nested deeper than %d", Bundle3D::kMaxNodeDepth);
            return nullptr;
        }
        auto node = std::make_unique<NodeData>();
        node->id = stringMember(value, "id");
        const Mat4 transform = matrixMember(value, "transform");
        bool skinned = false;
        if (const JValue* parts = arrayMember(value, "parts")) {
            for (const JValue& p : parts->GetArray()) {
                auto model = std::make_unique<ModelData>();
                model->subMeshId = stringMember(p, "meshpartid");
                model->materialId = stringMember(p, "materialid");
                if (model->subMeshId.empty() || model->materialId.empty()) return nullptr;
                if (const JValue* bones = arrayMember(p, "bones")) {
                    for (const JValue& b : bones->GetArray()) {
                        const JValue* name = member(b, "node");
                        if (!name || !name->IsString()) return nullptr;
                        model->bones.emplace_back(name->GetString(), name->GetStringLength());
                        model->invBindPoses.push_back(matrixMember(b, "transform"));
                    }
                    if (!bones->Empty()) skinned = true;
                }
                node->modelDatas.push_back(std::move(model));
            }
        }
        // Under the versions flagged above, a node with any bone, or in a single-node document,
        // gets the identity instead of its stored transform; version 0.3 with one top-level node
        // is one such case.
        node->transform = transformsFollowSkin && (skinned || singleSprite) ? Mat4() : transform;
        if (const JValue* children = arrayMember(value, "children")) {
            for (const JValue& c : children->GetArray()) {
                // Depth counts from the top-level node at 0, so each child is one deeper; a failed
                // child is dropped alone and its siblings still load.
                if (auto child = read(c, depth + 1)) node->children.push_back(std::move(child));
            }
        }
        return node;
    }
};

}  // namespace

bool Bundle3D::loadNodesJson(NodeDatas& nodedatas) {
    if (!_json) return false;
    const JValue* nodes = arrayMember(_json->document, "nodes");
    if (!nodes) return false;
    // The version decides whether transforms follow skinning; singleSprite depends only on the
    // top-level count.
    const JsonNodeReader reader{isVersion(_version, {"0.1", "0.2", "0.3", "0.4", "0.5", "0.6"}), nodes->Size() == 1};
    for (const JValue& n : nodes->GetArray()) {
        auto node = reader.read(n, 0);
        // Unreadable top-level nodes are skipped; the rest still load and the call returns true.
        if (!node) continue;
        const JValue* skeleton = member(n, "skeleton");
        // Only a JSON true puts a node in the skeleton; a string or number does not.
        const bool isSkeleton = skeleton && skeleton->IsBool() && skeleton->GetBool();
        (isSkeleton ? nodedatas.skeleton : nodedatas.nodes).push_back(std::move(node));
    }
    return true;
}

namespace {

// Walks the bone hierarchy depth first. A name already among the skin bones gets its origin matrix
// in that slot; any other name is appended as a node bone with its matrix pushed alongside. The
// first entry visited becomes the root while rootBoneIndex is still -1. Each child is named before
// the walk descends into it, so its combined index can be stored under the parent in boneChildren.
void collectBoneChildren(const JValue& entry, SkinData* skin, int depth) {
    if (depth > Bundle3D::kMaxNodeDepth) {
        log("Bundle3D: bone hierarchy deeper than %d; the rest is dropped", Bundle3D::kMaxNodeDepth);
        return;
    }
    const Mat4 transform = matrixMember(entry, "tansform");
    const std::string name = stringMember(entry, "id");
    int index = skin->getSkinBoneNameIndex(name);
    if (index < 0) {
        skin->addNodeBoneName(name);
        skin->nodeBoneOriginMatrices.push_back(transform);
        index = skin->getBoneNameIndex(name);
    } else {
        // Relies on skinBoneOriginMatrices having been sized to the skin bone names before this
        // walk.
        skin->skinBoneOriginMatrices[index] = transform;
    }
    if (skin->rootBoneIndex == -1) skin->rootBoneIndex = index;

    const JValue* children = arrayMember(entry, "children");
    if (!children) return;
    for (const JValue& child : children->GetArray()) {
        const std::string childName = stringMember(child, "id");
        if (skin->getSkinBoneNameIndex(childName) < 0) skin->addNodeBoneName(childName);
        // A missing child name was just added, so this lookup finds it.
        skin->boneChildren[index].push_back(skin->getBoneNameIndex(childName));
        collectBoneChildren(child, skin, depth + 1);
    }
}

}  // namespace

// The first skin element's bones give the skin bone names and inverse bind poses in order; a
// second element, when present, is the root of the bone hierarchy. The order matters: the matrix
// list is sized after all skin names exist and before the walk writes into it.
bool Bundle3D::loadSkinDataJson(SkinData* skin) {
    if (!_json) return false;
    const JValue* skinArray = arrayMember(_json->document, "skin");
    if (!skinArray || skinArray->Empty()) return false;
    const JValue* bones = arrayMember((*skinArray)[0], "bones");
    if (!bones) return false;
    for (const JValue& bone : bones->GetArray()) {
        skin->addSkinBoneName(stringMember(bone, "node"));
        skin->inverseBindPoses.push_back(matrixMember(bone, "bindshape"));
    }
    skin->skinBoneOriginMatrices.resize(skin->skinBoneNames.size());
    if (skinArray->Size() >= 2) collectBoneChildren((*skinArray)[1], skin, 0);
    return true;
}

bool Bundle3D::loadAnimationDataJson(const std::string& id, Animation3DData* data) {
    if (!_json) return false;
    // Version 1.2, which includes documents whose version was an array, and 0.2 keep animations
    // under animation; every other version keeps them under animations.
    const char* key = isVersion(_version, {"1.2", "0.2"}) ? "animation" : "animations";
    const JValue* animations = arrayMember(_json->document, key);
    if (!animations || animations->Empty()) return false;

    const JValue* animation = nullptr;
    // An empty id takes the first animation, whatever its id.
    if (id.empty()) {
        animation = &(*animations)[0];
    } else {
        for (const JValue& a : animations->GetArray()) {
            if (stringMember(a, "id") == id) animation = &a;  // the last one wins
        }
        if (!animation) return false;
    }

    // Keys are appended to whatever data already holds, in file order; nothing sorts them by time.
    data->totalTime = floatMember(*animation, "length");
    const JValue* bones = arrayMember(*animation, "bones");
    if (!bones) return true;
    for (const JValue& bone : bones->GetArray()) {
        const std::string name = stringMember(bone, "boneId");
        const JValue* keys = arrayMember(bone, "keyframes");
        // Bones without a keyframes array are skipped; bones sharing a boneId feed the same lists.
        if (!keys) continue;
        for (const JValue& k : keys->GetArray()) {
            const float time = floatMember(k, "keytime");
            float v[4];
            // A keyframe may carry any of the three channels. One with too few numbers, such as a
            // two-element translation, adds no key to that channel.
            if (numbersMember(k, "translation", v, 3)) data->translationKeys[name].push_back({time, Vec3(v[0], v[1], v[2])});
            if (numbersMember(k, "rotation", v, 4))
                data->rotationKeys[name].push_back({time, Quaternion(v[0], v[1], v[2], v[3])});
            if (numbersMember(k, "scale", v, 3)) data->scaleKeys[name].push_back({time, Vec3(v[0], v[1], v[2])});
        }
    }
    return true;
}

}  // namespace tessel
