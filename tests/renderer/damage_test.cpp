// tests/renderer/damage_test.cpp
