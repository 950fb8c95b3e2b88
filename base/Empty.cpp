// Gives a library whose folder has no sources yet one object, so it still links.
namespace base { [[maybe_unused]] static const int kEmptyTranslationUnit = 0; }
