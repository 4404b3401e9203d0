// tests/renderer/surface_test.cpp
