// tests/renderer/backend_test.cpp
