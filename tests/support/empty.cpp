// Keeps the test support library non-empty while it grows.
namespace noctil_test_support_anchor {}
