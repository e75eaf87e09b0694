// The source tree against the layer list of docs/architecture.md: every
// folder with sources is in the list, and no file includes a header of a
// folder above its own. Sub-layers (a numbered list inside an item, such as
// the folders of platform/) are ordered among themselves the same way.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace {

namespace fs = std::filesystem;
const fs::path source_root = KALVO_SOURCE_DIR;

// Each listed folder ("kernel", "platform/dos") with its rank among the
// folders of the same parent.
std::map<std::string, int> listed_layers() {
    std::map<std::string, int> rank;
    std::map<std::string, int> count;  // per parent
    std::ifstream doc(source_root / "docs/architecture.md");
    std::string line;
    bool in_section = false;
    const std::regex item(R"(^\s*\d+\.\s+`([a-z_]+(/[a-z_]+)*)/`)");
    while (std::getline(doc, line)) {
        if (line.rfind("## ", 0) == 0) in_section = line == "## Layers";
        std::smatch m;
        if (!in_section || !std::regex_search(line, m, item)) continue;
        std::string path = m[1];
        std::string parent = fs::path(path).parent_path().string();
        rank[path] = count[parent]++;
    }
    return rank;
}

// The listed folder that holds path: the deepest listed prefix.
std::string layer_of(const std::string& path, const std::map<std::string, int>& layers) {
    std::string best;
    for (const auto& [layer, rank] : layers)
        if (path.rfind(layer + "/", 0) == 0 && layer.size() > best.size()) best = layer;
    return best;
}

bool is_source(const fs::path& p) { return p.extension() == ".cpp" || p.extension() == ".h"; }

TEST(Layers, TheListNamesEveryFolderWithSources) {
    auto layers = listed_layers();
    ASSERT_GE(layers.size(), 5u) << "no layer list in docs/architecture.md";
    std::set<std::string> folders;
    for (const auto& [layer, rank] : layers) {
        if (layer.find('/') != std::string::npos) continue;
        for (const auto& e : fs::recursive_directory_iterator(source_root / layer))
            if (e.is_regular_file() && is_source(e.path()))
                folders.insert(fs::relative(e.path().parent_path(), source_root).string());
    }
    for (const auto& e : fs::directory_iterator(source_root)) {
        std::string name = e.path().filename().string();
        if (!e.is_directory() || name[0] == '.' || name == "tests" || name == "build-tools" ||
            name.rfind("build", 0) == 0)
            continue;
        bool has_sources = false;
        for (const auto& f : fs::recursive_directory_iterator(e.path()))
            if (f.is_regular_file() && is_source(f.path())) has_sources = true;
        if (has_sources) EXPECT_TRUE(layers.count(name)) << name << "/ holds sources but is not a listed layer";
    }
    // A layer with sub-layers lists each of its folders.
    for (const std::string& folder : folders) {
        std::string top = folder.substr(0, folder.find('/'));
        bool has_sublayers = false;
        for (const auto& [layer, rank] : layers)
            if (layer.rfind(top + "/", 0) == 0) has_sublayers = true;
        if (!has_sublayers || folder == top) continue;
        std::string sub = folder.substr(0, folder.find('/', top.size() + 1));
        EXPECT_TRUE(layers.count(sub)) << sub << "/ is not in the sub-layer list of " << top << "/";
    }
}

TEST(Layers, NoFileIncludesAFolderAboveItsOwn) {
    auto layers = listed_layers();
    const std::regex include(R"(^\s*#\s*include\s+"([^"]+)\")");
    for (const auto& [layer, rank] : layers) {
        if (layer.find('/') != std::string::npos) continue;
        for (const auto& e : fs::recursive_directory_iterator(source_root / layer)) {
            if (!e.is_regular_file() || !is_source(e.path())) continue;
            std::string file = fs::relative(e.path(), source_root).string();
            std::string from = layer_of(file, layers);
            std::ifstream in(e.path());
            std::string line;
            while (std::getline(in, line)) {
                std::smatch m;
                if (!std::regex_search(line, m, include)) continue;
                std::string to = layer_of(m[1], layers);
                if (to.empty() || to == from) continue;
                // Compare the two folders where their paths part: the
                // layers of the same parent.
                fs::path a = from, b = to;
                auto ia = a.begin(), ib = b.begin();
                std::string pa, pb;
                for (; ia != a.end() && ib != b.end(); ++ia, ++ib) {
                    pa = pa.empty() ? ia->string() : pa + "/" + ia->string();
                    pb = pb.empty() ? ib->string() : pb + "/" + ib->string();
                    if (*ia != *ib) break;
                }
                if (ia == a.end() || ib == b.end()) continue;  // one holds the other
                if (!layers.count(pa) || !layers.count(pb)) continue;
                EXPECT_LE(layers[pb], layers[pa]) << file << " (" << pa << "/) includes " << m[1] << ", from "
                                                  << pb << "/ above it";
            }
        }
    }
}

}  // namespace
